// Board family 2's description for the audio forms: its device, audio channel and slot counts, pool tags, and how
// the forms read its device's audio slots.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"
#include "driver/families/f2/device/device.h"

namespace family2 {

struct AudioFamily {
  using Device = family2::Device;

  static constexpr ULONG kAudioChannels = family2::kAudioChannels;  // embedded audio at index 0, the line-in at 4
  static constexpr ULONG kSlotsPerChannel = family2::kSlotsPerChannel;
  static constexpr ULONG kNoSlot = family2::kNoSlot;
  static constexpr ULONG kAudioBuffersPerSlot = family2::kAudioBuffersPerSlot;
  static constexpr ULONG kAudioCapturePinId = 0;  // the capture pin; the bridge pin is 1

  static constexpr ULONG kFilterContextTag = PoolTag("KCNw");
  static constexpr ULONG kPinTag = PoolTag("KCNw");
  static constexpr ULONG kRingTag = PoolTag("ALF1");

  // The channel's client slots and their locks, and the bytes of one delivered chunk.
  static AudioSlots& AudioSlotsOf(Device* device, ULONG a) { return device->m_AudioSlots[a]; }
  static const AudioSlots& AudioSlotsOf(const Device* device, ULONG a) { return device->m_AudioSlots[a]; }
  static PKSPIN_LOCK AudioSlotLock(Device* device, ULONG a, ULONG slot) { return &device->m_AudioSlotLock[a][slot]; }
  static ULONG AudioChunkSize(const Device* device) { return device->m_nAudioChunkSize; }
};

}  // namespace family2
