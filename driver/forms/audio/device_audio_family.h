// The audio description of a board family built on the shared device forms: how the audio forms read its Device,
// its audio channel and slot counts, the capture pin's ID, how its pins read the ring and the audio pool tags. A
// family's AudioFamily is this over its device description and Device.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"
#include "driver/forms/audio/audio_reads.h"

namespace forms {

template <class Desc, class DeviceType>
struct DeviceAudioFamily {
  using Device = DeviceType;

  static constexpr ULONG kAudioChannels = Desc::kAudioChannels;
  static constexpr ULONG kSlotsPerChannel = Desc::kSlotsPerChannel;
  static constexpr ULONG kNoSlot = Desc::kSlotsPerChannel;
  static constexpr ULONG kAudioBuffersPerSlot = Desc::kAudioBuffersPerSlot;

  static constexpr ULONG kAudioCapturePinId = 0;  // the capture pin; the bridge pin is 1

  // Stream buffers get whole 960-byte units and silence; a family that reads otherwise names its own kind.
  using AudioReads = PaddedAudioUnits;

  static constexpr ULONG kFilterContextTag = PoolTag("KCNw");
  static constexpr ULONG kPinTag = PoolTag("KCNw");
  static constexpr ULONG kRingTag = PoolTag("ALF1");

  // The channel's client slots and their locks, and the bytes of one delivered chunk.
  static auto& AudioSlotsOf(Device* device, ULONG a) { return device->m_AudioSlots[a]; }
  static const auto& AudioSlotsOf(const Device* device, ULONG a) { return device->m_AudioSlots[a]; }
  static PKSPIN_LOCK AudioSlotLock(Device* device, ULONG a, ULONG slot) { return &device->m_AudioSlotLock[a][slot]; }
  static ULONG AudioChunkSize(const Device* device) { return device->m_nAudioChunkSize; }
};

}  // namespace forms
