// Each video channel's frame split, the lengths of the two DMA parts its frames are cut into, and the storing of a
// changed input geometry with the split and part length that follow from it: what both part-delivery forms keep.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/client_slots.h"
#include "driver/forms/device/frame_split.h"

namespace forms {

// The family's Device derives from a delivery form that derives from this one, and gives it m_nTransport, the
// format records and locks of VideoClientSlots<Desc>, and void ProgramPartLength(ch, firstLength): the board's
// first-part length, read as each frame begins. A board that cuts its frames by another transport's rule than the
// one it sends gives ULONG SplitTransport(): the transport whose rule cuts them.
template <VideoSlotPlan Desc, class Device>
struct ChannelSplits {
  FrameSplit m_FrameSplit[Desc::kMaxVideoChannels];

  LONG SetFrameSplit(ULONG ch, ULONG width, ULONG height) {
    // Word by word: the channel's work item reads the split while the polling thread changes it.
    const FrameSplit split = SplitFrame(SplitTransportOf(), ch, width, height);
    FrameSplit& stored = m_FrameSplit[ch];
    StoreShared(stored.Channel, split.Channel);
    StoreShared(stored.Width, split.Width);
    StoreShared(stored.FirstLength, split.FirstLength);
    StoreShared(stored.SecondLength, split.SecondLength);
    return 1;
  }

 protected:
  // With channel ch's format lock held: the geometry into every format record of the channel, its split, and the
  // board's first-part length. The caller then waits, its own way, for frames cut at the new length.
  void StoreInputGeometry(ULONG ch, ULONG width, ULONG height, ULONG interlaced) {
    Device& device = self();
    for (ChannelFormat& format : device.m_ChannelFormat[ch]) {
      StoreShared(format.InputWidth, width);
      StoreShared(format.InputHeight, height);
      StoreShared(format.Interlaced, interlaced);
    }
    SetFrameSplit(ch, width, height);
    device.ProgramPartLength(ch, LoadShared(m_FrameSplit[ch].FirstLength));
  }

 private:
  Device& self() { return static_cast<Device&>(*this); }

  // The Device's SplitTransport(), or the transport it sends.
  ULONG SplitTransportOf() {
    Device& device = self();
    if constexpr (requires { device.SplitTransport(); })
      return device.SplitTransport();
    else
      return device.m_nTransport;
  }
};

}  // namespace forms
