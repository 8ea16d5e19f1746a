// A channel's state between its start and stop and its interrupt path: armed, running and copying, the stop
// handshake the path answers, and the path's hand-over of a landed part or audio half to the delivery.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/client_slots.h"

namespace forms {

// The family's Device derives from this form and gives it m_bHardwareInitialized and DeliverVideoFrame(ch). A stop
// clears the armed flag, sets the stop acknowledgement and waits until the path clears it.
template <VideoSlotPlan Desc, class Device>
struct VideoChannelWork {
  volatile LONG m_bVideoArmed[Desc::kMaxVideoChannels];
  volatile LONG m_bVideoStopAck[Desc::kMaxVideoChannels];
  volatile LONG m_bVideoRunning[Desc::kMaxVideoChannels];
  volatile LONG m_bVideoCopying[Desc::kMaxVideoChannels];  // a delivery of the channel runs now

  LONG ProcessVideoInterrupt(ULONG ch) {
    Device& device = static_cast<Device&>(*this);
    if (!LoadShared(device.m_bHardwareInitialized)) return -1;
    if (!LoadShared(m_bVideoArmed[ch])) {
      if (LoadShared(m_bVideoStopAck[ch]) == 1) StoreShared(m_bVideoStopAck[ch], 0);  // answers the stop
      return -1;
    }
    StoreShared(m_bVideoCopying[ch], 1);
    const LONG result = LoadShared(m_bVideoRunning[ch]) ? device.DeliverVideoFrame(ch) : -1;
    StoreShared(m_bVideoCopying[ch], 0);
    return result;
  }
};

// A board with audio channels: the same states and path for each, and DeliverAudioChunk(a) from the Device.
template <ClientSlotPlan Desc, class Device>
struct ChannelWork : VideoChannelWork<Desc, Device> {
  volatile LONG m_bAudioArmed[Desc::kAudioChannels];
  volatile LONG m_bAudioStopAck[Desc::kAudioChannels];
  volatile LONG m_bAudioRunning[Desc::kAudioChannels];
  volatile LONG m_bAudioCopying[Desc::kAudioChannels];

  LONG ProcessAudioInterrupt(ULONG a) {
    Device& device = static_cast<Device&>(*this);
    if (!LoadShared(device.m_bHardwareInitialized)) return -1;
    if (!LoadShared(m_bAudioArmed[a])) {
      if (LoadShared(m_bAudioStopAck[a]) == 1) StoreShared(m_bAudioStopAck[a], 0);  // answers the stop
      StoreShared(m_bAudioCopying[a], 0);
      return -1;
    }
    StoreShared(m_bAudioCopying[a], 1);
    const LONG result = LoadShared(m_bAudioRunning[a]) ? device.DeliverAudioChunk(a) : -1;
    StoreShared(m_bAudioCopying[a], 0);
    return result;
  }
};

}  // namespace forms
