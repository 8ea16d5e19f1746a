// Family 1's registers as the frame-part delivery reads and programs them.
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/device/registers.h"

namespace family1 {

PUCHAR Device::FrameBlock(ULONG ch) { return m_pbyVideoBuffer[ch]; }

// A lost board reads all ones: no match.
bool Device::BoardReportsGeometry(ULONG ch, ULONG width, ULONG height, ULONG interlaced) {
  const ULONG status = ReadRegister(reg::kInputStatus);
  const ULONG size = ReadRegister(reg::InputSize(ch));
  return (size & 0xFFFF) == width && size >> 16 == height && ((status >> (8 + ch)) & 1) == interlaced;
}

bool Device::LatestPartIsSecondOf(ULONG ch, ULONG seq) {
  return (ReadRegister(reg::VideoPartStatus(ch)) & reg::kPartStatusMask) == seq << reg::kPartSequenceShift;
}

ULONG Device::LatestPartSequence(ULONG ch) {
  return (ReadRegister(reg::VideoPartStatus(ch)) >> reg::kPartSequenceShift) & reg::kPartSequenceMask;
}

// The board takes the length in units of 16 bytes.
void Device::ProgramPartLength(ULONG ch, ULONG firstLength) { WriteRegister(reg::PartLength(ch), firstLength / 16); }

}  // namespace family1
