// Board family 7's description for the video filter of families 7 to 9 and the property sets: its device and counts,
// its twelve ranges, the pool tags, the consistent read of a channel's input size, the stopped board, and its picture
// controls' values.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"
#include "driver/common/shared_word.h"
#include "driver/families/f7/device/device.h"
#include "driver/families/f7/video/family7_ranges.h"
#include "driver/forms/video/device_access.h"
#include "driver/forms/video/older_generation_filter.h"
#include "driver/forms/video/video_properties.h"
#include "driver/lib/ks/capture_channel_info.h"

#include <ks.h>

namespace family7 {

class CVideoCapturePin;
struct VideoFamily;
using CVideoCaptureFilter = forms::OlderGenerationFilter<VideoFamily>;

struct VideoFamily : forms::DeviceFormsAccess<family7::Device> {
  using Pin = CVideoCapturePin;
  using Filter = CVideoCaptureFilter;
  static constexpr ULONG kMaxVideoChannels = Description::kMaxVideoChannels;
  static constexpr ULONG kSlotsPerChannel = Description::kSlotsPerChannel;
  static constexpr ULONG kVideoRangeCount = family7::kVideoRangeCount;
  static constexpr PKSDATARANGE* kDataRanges = VideoDataRangeList.Entries;
  static constexpr ULONG kFilterContextTag = PoolTag("KCNw");
  static constexpr ULONG kDescriptorEditTag = PoolTag("VyCa");

  // The channel's input as SetInputFormat stored it, read twice around a barrier: false without signal, while it
  // changes, or before a size is known. An interlaced input's size is its frame's: twice the field's lines.
  static bool ReadInputSize(Device* device, ULONG ch, ULONG* width, ULONG* height);
  static bool BoardStopped(const Device* device) { return LoadShared(device->m_bBoardStopped) != 0; }
  // The channel-information answer: the filter's channel, with its input's size where it is known.
  static void GetInputSignalInfo(const CVideoCaptureFilter* filter, CaptureChannelInfo* answer);
  // The picture controls' values: 0 to 254, the defaults the board starts with.
  static constexpr const KSPROPERTY_VALUES* const* kProcAmpValues = forms::video_properties::kNarrowProcAmpValues;
};

}  // namespace family7
