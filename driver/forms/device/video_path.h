// Which video path the second-generation life cycle takes from a family's description: a work item per channel, or
// the delivery in the channel's DPC.
#pragma once

#include "driver/forms/device/dpc_video_delivery.h"
#include "driver/forms/device/video_work_items.h"

namespace forms {

// A description with kDeliversInDpc true delivers in the DPC; without it, or false, through work items.
template <class Desc>
constexpr bool DeliversInDpc() {
  if constexpr (requires { bool{Desc::kDeliversInDpc}; })
    return Desc::kDeliversInDpc;
  else
    return false;
}

template <class Desc, class Device, bool InDpc = DeliversInDpc<Desc>()>
struct VideoPath {
  using Type = VideoWorkItems<Desc, Device>;
};

template <class Desc, class Device>
struct VideoPath<Desc, Device, true> {
  using Type = DpcVideoDelivery<Desc, Device>;
};

// A family whose work items do more than the shared path's names its own: `template <class Device> using
// OwnVideoPath = ...;` in its description.
template <class Desc, class Device>
  requires requires { typename Desc::template OwnVideoPath<Device>; }
struct VideoPath<Desc, Device, false> {
  using Type = typename Desc::template OwnVideoPath<Device>;
};

// Each path gives InitializeVideoPath(), AwaitChannelDelivery(ch), AwaitOutstandingDeliveries() and the static
// VideoDpc routine the life cycle initialises m_VideoDpc[ch] with.
template <class Desc, class Device>
using VideoPathOf = typename VideoPath<Desc, Device>::Type;

}  // namespace forms
