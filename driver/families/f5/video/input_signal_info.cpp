// Board family 5's input read for Match Input and the channel property: the detected input format the polling thread
// published for the channel, which needs no register read and is known whether the channel runs or not.
#include "driver/common/shared_word.h"
#include "driver/families/f5/device/detected_format.h"
#include "driver/families/f5/video/video_filter.h"

namespace family5 {

bool GetInputSignalInfo(const CVideoCaptureFilter* filter, CaptureChannelInfo* answer) {
  const ULONG ch = static_cast<ULONG>(filter->m_nChannel);
  *answer = CaptureChannelInfo{ch + 1, 0, 0, 0};
  if (ch >= kMaxVideoChannels) return false;
  Device* device = filter->m_pDevice;
  if (device->IsLost() || LoadShared(device->m_dwPowerState) != static_cast<LONG>(forms::kPowerD0)) return false;
  const ULONG detected = device->DetectedFormat(ch);
  if (detected == 0) return false;
  answer->Width = DetectedWidthOf(detected);
  answer->Height = DetectedHeightOf(detected);
  return true;
}

}  // namespace family5
