// Family 2's input geometry on the device side: the input rule the polling checks apply, the segment records and
// part lengths a new geometry programs, and what the DMA blocks and the engine's reset read of them.
#include "driver/common/shared_word.h"
#include "driver/families/f2/device/device.h"
#include "driver/families/f2/device/input_rule.h"
#include "driver/families/f2/device/registers.h"

namespace family2 {

bool Device::AcceptsInput(ULONG width, ULONG height, ULONG interlaced) {
  return family2::AcceptsInput(m_nTransport, width, height, interlaced);
}

// Word by word: the channel's work item reads the records while the polling thread changes them.
LONG Device::FrameSegments(ULONG ch, ULONG width, ULONG height) {
  FrameSegmentRecords records{};
  if (family2::FrameSegments(records, ch, width, height) != 1) return -1;
  for (ULONG k = 0; k < kFrameSegmentCount; ++k) {
    SegmentRecord& stored = m_FrameSegments.Segment[k];
    StoreShared(stored.Width, records.Segment[k].Width);
    StoreShared(stored.Height, records.Segment[k].Height);
    StoreShared(stored.Length, records.Segment[k].Length);
  }
  return 1;
}

// The new lengths reach the board for the frames it begins from now on. A frame begun at the old lengths may still
// land, so the delivery forgets any first half and takes none before a second half has landed.
void Device::SetInputFormat(ULONG ch, ULONG width, ULONG height, ULONG interlaced) {
  if (ch != 0) return;
  KLOCK_QUEUE_HANDLE lock;
  KeAcquireInStackQueuedSpinLock(&m_FormatLock[0], &lock);
  FrameSegments(0, width, height);
  for (ChannelFormat& format : m_ChannelFormat[0]) {
    StoreShared(format.InputWidth, width);
    StoreShared(format.InputHeight, height);
    StoreShared(format.Interlaced, interlaced);
  }
  for (ULONG k = 0; k < kFrameSegmentCount; ++k) {
    if (IsLost()) break;
    WriteRegister(forms::reg::PartLength(k), LoadShared(m_FrameSegments.Segment[k].Length) / 16);
  }
  ForgetFirstHalf(0);
  StoreShared(m_bAwaitSecondHalf[0], 1);
  KeReleaseInStackQueuedSpinLock(&lock);
}

// Block i holds segment i; the board reads its length as each frame begins.
ULONG Device::PartLengthOfBlock(ULONG i) { return LoadShared(m_FrameSegments.Segment[i].Length); }

ULONG Device::InterruptEnableMask() { return reg::InterruptEnableMask(LoadShared(m_nLineIn)); }

// The reset ends the frame in flight: the next frame begins at the lengths just programmed, with its first half.
void Device::OnEngineReset() {
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) {
    ForgetFirstHalf(ch);
    StoreShared(m_bResync[ch], 0);
    StoreShared(m_bAwaitSecondHalf[ch], 0);
  }
}

}  // namespace family2
