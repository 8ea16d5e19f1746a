// Board family 2's Add and its way back to D0: the Device context, its defaults and life cycle, as the KSDEVICE's
// Context; and the engine and enable bits after a low-power state.
#include "driver/common/pool_tag.h"
#include "driver/common/shared_word.h"
#include "driver/families/f2/device/device.h"

namespace family2 {
namespace {

constexpr ULONG kDeviceTag = PoolTag("KCNw");

void FreeDeviceContext(PVOID context) { ExFreePoolWithTag(context, kDeviceTag); }

void InitializeChannelDefaults(Device* device, ULONG ch) {
  device->m_nLatchedPart[ch] = Device::kNoHalfLatched;
  device->m_bNoSignal[ch] = 1;
  forms::ResetChannelFormats(device->m_ChannelFormat[ch], kFormatCodeYuy2);
  device->ResetPictureControls(ch);
}

}  // namespace

NTSTATUS PnpAdd(PKSDEVICE ksDevice, Device::FilterFactoryCreator createFilterFactories) {
  auto* device = static_cast<Device*>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(Device), kDeviceTag));
  if (device == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  RtlZeroMemory(device, sizeof(Device));
  device->m_pKsDevice = ksDevice;
  device->m_pCreateFilterFactories = createFilterFactories;
  device->InitializeLifeCycle();
  device->m_nAudioChunkSize = kAudioChunkSize;
  device->m_nDmaBlocks = kDmaBlocks;
  device->m_nDmaBlockSize = Description::kDmaBlockSize;
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) InitializeChannelDefaults(device, ch);
  device->InitializeSlotEvents();
  for (KEVENT& gate : device->m_AudioChannelGate) KeInitializeEvent(&gate, SynchronizationEvent, TRUE);
  for (ULONG a = 0; a < kAudioChannels; ++a) KeInitializeDpc(&device->m_AudioDpc[a], AudioDpc, device);
  device->m_wVendorId = static_cast<USHORT>(device->ReadPciIdDword());
  device->m_wDeviceId = device->ReadPciDeviceId();

  KsAcquireDevice(ksDevice);
  const NTSTATUS status = KsAddItemToObjectBag(ksDevice->Bag, device, FreeDeviceContext);
  KsReleaseDevice(ksDevice);
  if (!NT_SUCCESS(status)) {
    FreeDeviceContext(device);
    return status;
  }
  ksDevice->Context = device;
  return STATUS_SUCCESS;
}

void Device::PowerUp() {
  EnsureHardwareRunning();
  // The line-in (index 4, bit 4) is set again too: a board may lose its enable bits in low power.
  for (ULONG a = 0; a < kAudioChannels; ++a) {
    if (LoadShared(m_bAudioRunning[a]) && (ReadRegister(forms::reg::kAudioEnable) & (1u << a)) == 0)
      UpdateEnableBits(forms::reg::kAudioEnable, 1u << a, true);
  }
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) {
    if (LoadShared(m_bVideoRunning[ch]) && (ReadRegister(forms::reg::kVideoEnable) & (1u << ch)) == 0)
      UpdateEnableBits(forms::reg::kVideoEnable, 1u << ch, true);
  }
}

}  // namespace family2
