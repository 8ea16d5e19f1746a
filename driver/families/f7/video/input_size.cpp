// The consistent read of a family-7 channel's input size, which Match Input and the channel-information property
// take.
#include "driver/families/f7/video/video_family.h"

namespace family7 {

// Takes no format lock but compares two reads instead, so a caller must be ready for false, which
// leaves width and height unwritten.
bool VideoFamily::ReadInputSize(Device* device, ULONG ch, ULONG* width, ULONG* height) {
  if (ch >= kMaxVideoChannels || LoadShared(device->m_bNoSignal[ch]) != 0) return false;
  const ChannelFormat& format = device->m_ChannelFormat[ch][0];
  const ULONG w = LoadShared(format.InputWidth), h = LoadShared(format.InputHeight);
  const ULONG interlaced = LoadShared(format.Interlaced);
  KeMemoryBarrier();
  // A change between the reads shows as a mismatch: if 1920 x 1080 is turning into 1280 x 720, a
  // mixed first read of 1920 x 720 is refused once the width reads 1280.
  if (w == 0 || h == 0 || LoadShared(device->m_bNoSignal[ch]) != 0 || w != LoadShared(format.InputWidth) ||
      h != LoadShared(format.InputHeight) || interlaced != LoadShared(format.Interlaced))
    return false;
  *width = w;
  *height = interlaced != 0 ? 2 * h : h;
  return true;
}

// Channels are answered counting from 1, so channel 0 gives 1; when the size read fails, the zeros
// set first remain.
void VideoFamily::GetInputSignalInfo(const CVideoCaptureFilter* filter, CaptureChannelInfo* answer) {
  *answer = CaptureChannelInfo{static_cast<ULONG>(filter->m_nChannel) + 1, 0, 0, 0};
  ULONG width = 0, height = 0;
  if (ReadInputSize(filter->m_pDevice, static_cast<ULONG>(filter->m_nChannel), &width, &height)) {
    answer->Width = width;
    answer->Height = height;
  }
}

}  // namespace family7
