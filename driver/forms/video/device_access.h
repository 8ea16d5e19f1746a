// How the video forms read and claim a device built from the shared device forms, and the counts a family's video
// description takes from its device description: a family's video description derives from these and adds its
// ranges, tags, texts and hooks.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

template <class DeviceType>
struct DeviceFormsAccess {
  using Device = DeviceType;

  // The channel's client slots, its format record, no-signal flag, transport and picture controls, and the link
  // facts a message frame shows.
  static auto& VideoSlotsOf(Device* device, ULONG ch) { return device->m_VideoSlots[ch]; }
  static auto& ChannelFormatOf(Device* device, ULONG ch) { return device->m_ChannelFormat[ch][0]; }
  static volatile LONG& NoSignal(Device* device, ULONG ch) { return device->m_bNoSignal[ch]; }
  static ULONG Transport(const Device* device) { return device->m_nTransport; }
  static ULONG HwProcAmp(const Device* device) { return device->m_bHwProcAmp; }
  static ULONG LinkSpeed(const Device* device) { return device->m_nLinkSpeed; }
  static ULONG LinkWidth(const Device* device) { return device->m_nLinkWidth; }
  static bool ClaimVideoSlot(Device* device, ULONG ch, ULONG slot) { return device->ClaimVideoSlot(ch, slot); }
  static bool VideoSlotAllocated(Device* device, ULONG ch, ULONG slot) { return device->VideoSlotAllocated(ch, slot); }
  // The channel's stored value for a picture-control id, or nullptr for an id outside the set.
  static volatile LONG* PictureControl(Device* device, ULONG ch, ULONG id) { return device->PictureControl(ch, id); }
};

// The device forms' access with the family's channel, slot and capture-buffer counts from its device description
// `Desc`, and the two pins of every video filter.
template <class Desc, class DeviceType>
struct DeviceVideoFamily : DeviceFormsAccess<DeviceType> {
  static constexpr ULONG kMaxVideoChannels = Desc::kMaxVideoChannels;
  static constexpr ULONG kSlotsPerChannel = Desc::kSlotsPerChannel;
  static constexpr ULONG kNoSlot = Desc::kSlotsPerChannel;
  static constexpr ULONG kCaptureBuffersPerSlot = Desc::kCaptureBuffersPerSlot;
  static constexpr ULONG kVideoPinCount = 2;  // capture pin, preview pin
};

}  // namespace forms
