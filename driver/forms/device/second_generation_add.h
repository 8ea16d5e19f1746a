// Add of a board family on the second-generation life cycle: the Device context in the KSDEVICE's object bag, zeroed,
// with its life cycle, slots, audio DPCs and every channel's starting state, as the KSDEVICE's Context.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"
#include "driver/forms/device/capture_engine_control.h"
#include "driver/forms/device/channel_format.h"

namespace forms {

constexpr ULONG kDeviceContextTag = PoolTag("KCNw");

// The audio channels' DPC: SystemArgument1 is the audio channel, SystemArgument2 the Device.
template <class Device>
void SecondGenerationAudioDpc(PKDPC, PVOID, PVOID channel, PVOID device) {
  static_cast<Device*>(device)->ProcessAudioInterrupt(static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(channel)));
}

inline void FreeDeviceContext(PVOID context) { ExFreePoolWithTag(context, kDeviceContextTag); }

// `Desc` is the family's description; the Device, over the device forms and SecondGenerationLifeCycle, has
// m_AudioDpc[Desc::kAudioChannels] and gives OnAddChannel(ch): what a channel starts with beyond no signal, the
// starting format records and picture controls. `createFilterFactories` creates the board's filter factories at start.
template <class Desc, class Device>
NTSTATUS AddSecondGenerationDevice(PKSDEVICE ksDevice, typename Device::FilterFactoryCreator createFilterFactories) {
  auto* device = static_cast<Device*>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(Device), kDeviceContextTag));
  if (device == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  RtlZeroMemory(device, sizeof(Device));
  device->m_pKsDevice = ksDevice;
  device->m_pCreateFilterFactories = createFilterFactories;
  device->InitializeLifeCycle();
  device->m_nAudioChunkSize = Desc::kAudioChunkSize;
  device->m_nDmaBlocks = Desc::kDmaBlocks;
  device->m_nDmaBlockSize = Desc::kDmaBlockSize;
  for (ULONG ch = 0; ch < Desc::kMaxVideoChannels; ++ch) {
    device->m_bNoSignal[ch] = 1;
    ResetChannelFormats(device->m_ChannelFormat[ch], kFormatCodeYuy2);
    device->ResetPictureControls(ch);
    device->OnAddChannel(ch);
  }
  device->InitializeSlotEvents();
  for (KEVENT& gate : device->m_AudioChannelGate) KeInitializeEvent(&gate, SynchronizationEvent, TRUE);
  for (ULONG a = 0; a < Desc::kAudioChannels; ++a)
    KeInitializeDpc(&device->m_AudioDpc[a], SecondGenerationAudioDpc<Device>, device);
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

}  // namespace forms
