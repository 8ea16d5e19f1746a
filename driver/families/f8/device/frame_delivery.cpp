// Family 8's cut of a landed frame part: the shared numbered delivery copies it into the channel's client slots.
#include "driver/families/f8/device/device.h"
#include "driver/forms/device/margin_cut.h"

namespace family8 {

// Lines 0 to k - 1 come from the first part, lines k to height - 1 from the second, k four lines short of the
// board's part boundary; each part's check word is the first word of its second line.
bool Device::CutPart(ULONG ch, bool firstPart, ULONG, ULONG height, ULONG lineBytes, ULONG firstLength,
                     forms::PartCut& cut) {
  PUCHAR area = m_pbyVideoBuffer[ch];
  // The frame fits a channel's area and a capture buffer.
  const ULONG firstLines = forms::MarginCutLines(lineBytes, firstLength, height, Description::kCaptureBufferSize);
  if (area == nullptr || firstLines == 0) return false;
  const ULONG boundary = firstLines * lineBytes;
  cut.source = firstPart ? area : area + boundary;
  cut.length = firstPart ? boundary : (height - firstLines) * lineBytes;
  cut.secondPartOffset = boundary;
  cut.sentinel = cut.source + lineBytes;
  return true;
}

}  // namespace family8
