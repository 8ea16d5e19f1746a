// Add of a family-7 board: the Device, zeroed, as the KSDEVICE's Context, with the family's defaults and the board's
// PCI identity.
#include "driver/families/f7/device/device.h"
#include "driver/forms/device/device_context.h"
#include "driver/forms/device/pci_identity.h"

namespace family7 {
namespace {

// The object bag's free callback: the Device's destructor has nothing to give back.
void FreeDevice(PVOID context) { delete static_cast<Device*>(context); }

}  // namespace

NTSTATUS PnpAdd(PKSDEVICE ksDevice, Device::FilterFactoryCreator createFilterFactories) {
  // Value-initialised: every member starts zeroed, as the forms expect of a new Device.
  auto* device = new (NonPagedPoolNx, forms::kDeviceContextTag) Device();
  if (device == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  KsAcquireDevice(ksDevice);
  const NTSTATUS status = KsAddItemToObjectBag(ksDevice->Bag, device, FreeDevice);
  KsReleaseDevice(ksDevice);
  if (!NT_SUCCESS(status)) {
    delete device;
    return status;
  }
  ksDevice->Context = device;
  device->Initialize(ksDevice, createFilterFactories);
  return STATUS_SUCCESS;
}

void Device::Initialize(PKSDEVICE ksDevice, FilterFactoryCreator createFilterFactories) {
  m_pKsDevice = ksDevice;
  m_pCreateFilterFactories = createFilterFactories;
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) {
    forms::ResetChannelFormats(m_ChannelFormat[ch], forms::kFormatCodeYuy2);
    m_bNoSignal[ch] = 1;
    // The board's picture controls as it powers up: brightness and contrast 136, saturation 132, hue and sharpness 0.
    m_nBrightness[ch] = 136;
    m_nContrast[ch] = 136;
    m_nSaturation[ch] = 132;
    m_nHue[ch] = 0;
    m_nSharpness[ch] = 0;
    KeInitializeDpc(&m_VideoDpc[ch], VideoDpc, this);
  }
  InitializeSlotEvents();
  m_bThreadStopRequest = 1;
  KeInitializeEvent(&m_ThreadExitEvent, SynchronizationEvent, FALSE);
  KeInitializeEvent(&m_ChannelControlGate, SynchronizationEvent, TRUE);
  // Until identification: the model's smallest count.
  m_nVideoChannels = 4;

  const ULONG identity = forms::ReadPciIdDword(ksDevice->PhysicalDeviceObject);
  m_wVendorId = static_cast<USHORT>(identity);
  m_wDeviceId = static_cast<USHORT>(identity >> 16);
  DbgPrint("[ZRAVS]GetDeviceProperty[%x-%x]\n", m_wVendorId, m_wDeviceId);
}

}  // namespace family7
