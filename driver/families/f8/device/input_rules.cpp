// Board family 8's input rules, for the polling checks and for a channel start, and its polling pass.
#include "driver/common/shared_word.h"
#include "driver/families/f8/device/device.h"
#include "driver/forms/device/frame_split.h"
#include "driver/forms/device/margin_cut.h"

namespace family8 {

// Up to 1920 x 1080 progressive, or fields up to 1920 x 540, that the delivery can cut: an input without such a cut
// (a size of 0 while the signal bit is set, or too few lines) shows as no signal.
bool Device::AcceptsInput(ULONG width, ULONG height, ULONG interlaced) {
  const ULONG heightLimit = interlaced ? Description::kLargestHeight / 2 : Description::kLargestHeight;
  if (width == 0 || width > Description::kLargestWidth || height == 0 || height > heightLimit) return false;
  const ULONG firstLength = forms::SplitFrame(SplitTransport(), 0, width, height).FirstLength;
  return forms::MarginCutLines(forms::TransportLineBytes(m_nTransport, width), firstLength, height,
                               Description::kCaptureBufferSize) != 0;
}

// A channel start takes only the three fields the frame fill knows (1920 x 540, 720 x 288 and 720 x 240); the polling
// checks take any other field within the limits after their settling delay.
bool Device::AcceptsInputAtStart(ULONG width, ULONG height, ULONG interlaced) {
  if (!interlaced) return true;
  return (width == 1920 && height == 540) || (width == 720 && (height == 288 || height == 240));
}

// Once the engine is stopped (a stop has begun) a pass touches neither the board nor the channels.
void Device::PollInputSignals() {
  if (!LoadShared(m_bHardwareInitialized)) return;
  forms::InputMonitor<Description, Device>::PollInputSignals();
}

}  // namespace family8
