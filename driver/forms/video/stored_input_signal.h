// The input geometry a video filter reports for Match Input and the channel property, read from the geometry the
// polling thread stored for the channel rather than from the board's registers. Included only by a family's file
// that answers its GetInputSignalInfo this way.
#pragma once

#include <emmintrin.h>

#include "driver/common/shared_word.h"
#include "driver/forms/video/video_filter.h"
#include "driver/lib/ks/capture_channel_info.h"

namespace forms {

// Fills `answer` (always its 1-based channel); true when the channel has a signal whose stored frame size lies
// within 1..Family::kMaxStoredInputWidth x 1..Family::kMaxStoredInputHeight, Width and Height then filled (an
// interlaced field height doubled). The polling thread writes the geometry under the format lock, which this read
// does not take: the flags and the three values are read twice, fenced, and any change between the reads answers
// false rather than a torn geometry.
template <class Family>
bool GetStoredInputSignalInfo(const CVideoCaptureFilter<Family>* filter, CaptureChannelInfo* answer) {
  const ULONG ch = static_cast<ULONG>(filter->m_nChannel);
  *answer = CaptureChannelInfo{ch + 1, 0, 0, 0};
  if (ch >= Family::kMaxVideoChannels) return false;
  auto* device = filter->m_pDevice;
  if (device->IsLost() || LoadShared(Family::NoSignal(device, ch)) != 0) return false;
  const auto& record = Family::ChannelFormatOf(device, ch);
  const ULONG width = LoadShared(record.InputWidth);
  const ULONG height = LoadShared(record.InputHeight);
  const ULONG interlaced = LoadShared(record.Interlaced);
  KeMemoryBarrier();
  _mm_lfence();
  if (device->IsLost() || LoadShared(Family::NoSignal(device, ch)) != 0 || LoadShared(record.InputWidth) != width ||
      LoadShared(record.InputHeight) != height || LoadShared(record.Interlaced) != interlaced)
    return false;
  const ULONGLONG frameHeight = interlaced != 0 ? 2ull * height : height;
  if (width < 1 || width > Family::kMaxStoredInputWidth || frameHeight < 1 || frameHeight > Family::kMaxStoredInputHeight)
    return false;
  answer->Width = width;
  answer->Height = static_cast<ULONG>(frameHeight);
  return true;
}

}  // namespace forms
