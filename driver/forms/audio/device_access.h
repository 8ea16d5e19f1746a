// How the audio forms read a device built from the shared device forms: a family's audio description derives from
// this and adds its capture pin and pool tags.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

template <class Desc, class DeviceType>
struct DeviceFormsAudioAccess {
  using Device = DeviceType;

  static constexpr ULONG kAudioChannels = Desc::kAudioChannels;
  static constexpr ULONG kSlotsPerChannel = Desc::kSlotsPerChannel;
  static constexpr ULONG kNoSlot = Desc::kSlotsPerChannel;
  static constexpr ULONG kAudioBuffersPerSlot = Desc::kAudioBuffersPerSlot;

  // The channel's client slots and their locks, and the bytes of one delivered chunk.
  static auto& AudioSlotsOf(Device* device, ULONG a) { return device->m_AudioSlots[a]; }
  static const auto& AudioSlotsOf(const Device* device, ULONG a) { return device->m_AudioSlots[a]; }
  static PKSPIN_LOCK AudioSlotLock(Device* device, ULONG a, ULONG slot) { return &device->m_AudioSlotLock[a][slot]; }
  static ULONG AudioChunkSize(const Device* device) { return device->m_nAudioChunkSize; }
};

}  // namespace forms
