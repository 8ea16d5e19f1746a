// Board family 1's Add and Start: the Device context and its defaults, what a start resets or refuses before the
// shared start sequence runs, and when the polling thread may start.
#include "driver/common/shared_word.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/device/pnp_callbacks.h"
#include "driver/forms/device/device_context.h"

namespace family1 {

NTSTATUS PnpAdd(PKSDEVICE ksDevice, Device::FilterFactoryCreator createFilterFactories) {
  Device* device = forms::AllocateDeviceContext<Device>();
  if (device == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  ExInitializeRundownProtection(&device->m_RundownRef);
  device->m_bThreadStopRequest = 1;
  device->m_dwPowerState = kPowerD0;
  device->InitializeCaptureDevice(ksDevice, createFilterFactories);
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) {
    device->m_WorkContext[ch] = ChannelWorkContext{device, ch};
    ExInitializeWorkItem(&device->m_WorkItem[ch], VideoWorkItem, &device->m_WorkContext[ch]);
    KeInitializeDpc(&device->m_VideoDpc[ch], VideoDpc, device);
    device->SetFrameSplit(ch, 1920, 1080);
  }
  return forms::AttachDeviceContext(ksDevice, device);
}

NTSTATUS PnpStart(PKSDEVICE ksDevice, PIRP irp, PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST untranslated) {
  Device* device = DeviceOf(ksDevice);
  if (device->m_bQuarantine) return STATUS_DEVICE_NOT_READY;
  if (device->m_pInterrupt != nullptr) {
    // Started before and not stopped since: the board runs on that start's window, interrupt, adapter and DMA
    // blocks. Taking them again would leak the first ones and free the blocks the board still writes into.
    DbgPrint("[VYXVP HOTPLUG] id=%I64u start status=%08lx\n", device->m_qwHotplugId, STATUS_SUCCESS);
    return STATUS_SUCCESS;
  }
  if (device->m_bRundownWaited) {
    ExReInitializeRundownProtection(&device->m_RundownRef);
    device->m_bRundownWaited = 0;
  }
  device->m_bStopComplete = 0;
  StoreShared(device->m_bDeviceLost, 0);
  InterlockedExchange(&device->m_bStopping, 0);
  device->m_qwHotplugId = static_cast<ULONGLONG>(KeQueryPerformanceCounter(nullptr).QuadPart);
  NTSTATUS status = device->StartDevice(irp);
  DbgPrint("[VYXVP HOTPLUG] id=%I64u start status=%08lx\n", device->m_qwHotplugId, status);
  return status;
}

// Not while a thread runs, nor on a board being stopped or gone. A thread that could not be created leaves the board
// as without one, so a later start tries again.
NTSTATUS Device::StartKSThread() {
  if (LoadShared(m_bThreadStopRequest) == 0 || LoadShared(m_bStopping) || IsLost()) return STATUS_UNSUCCESSFUL;
  const NTSTATUS status = CreateKSThread(KSThread);
  if (!NT_SUCCESS(status)) StoreShared(m_bThreadStopRequest, 1);
  return status;
}

void PnpStopCallback(PKSDEVICE ksDevice, PIRP irp) { DeviceOf(ksDevice)->PnpStop(); }
void PnpRemoveCallback(PKSDEVICE ksDevice, PIRP irp) { DeviceOf(ksDevice)->PnpStop(); }
void PnpSetPowerCallback(PKSDEVICE ksDevice, PIRP irp, DEVICE_POWER_STATE to, DEVICE_POWER_STATE from) {
  DeviceOf(ksDevice)->PnpPowerSet(to, from);
}

}  // namespace family1
