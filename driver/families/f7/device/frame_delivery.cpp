// Delivery of a family-7 frame in the channel's DPC: each landed part copied from the channel's area straight into
// every client slot of the channel, field lines doubled, the frame complete in a slot with its second part.
#include "driver/families/f7/device/device.h"
#include "driver/forms/device/frame_split.h"
#include "driver/forms/device/margin_cut.h"

namespace family7 {
namespace {

// One consistent view of the channel's geometry and split, as SetInputFormat stored them together.
struct PartGeometry {
  ULONG width;
  ULONG height;  // lines the board writes: a field's when interlaced
  bool interlaced;
  ULONG lineBytes;
  ULONG firstLines;  // lines taken from the first part; 0 when the geometry gives no cut inside a channel's area
};

// False for a geometry whose parts cannot be placed inside the channel's area and a slot's buffer: a frame above
// 1920 x 1080, a field above 540 lines, or parts too short for the margin and the sentinels.
bool Deliverable(const PartGeometry& g) {
  if (g.width == 0 || g.width > Description::kLargestWidth || g.height > Description::kLargestHeight) return false;
  if (g.interlaced && 2 * g.height > Description::kLargestHeight) return false;
  return g.firstLines != 0;
}

// The board still reports the geometry the part was cut for; a lost board reads all ones and matches none.
bool BoardReportsGeometry(Device& device, ULONG ch, const PartGeometry& g) {
  const ULONG status = device.ReadRegister(reg::kInputStatus);
  const ULONG size = device.ReadRegister(reg::InputSize(ch));
  const bool interlaced = (status & reg::InputInterlacedBit(ch)) != 0;
  return (size & 0xFFFF) == g.width && size >> 16 == g.height && interlaced == g.interlaced;
}

// Lines of 2 x width bytes from `source`, each written twice, to consecutive rows from `destination`.
void CopyFieldLines(PUCHAR destination, const UCHAR* source, ULONG bytes, ULONG width) {
  const ULONG rowBytes = 2 * width;
  for (ULONG line = 0; line < bytes / rowBytes; ++line) {
    RtlCopyMemory(destination + 2 * line * rowBytes, source + line * rowBytes, rowBytes);
    RtlCopyMemory(destination + (2 * line + 1) * rowBytes, source + line * rowBytes, rowBytes);
  }
}

// A part's lines into a slot's buffer from `destination` on: as they are, or a field's each written twice.
void CopyPart(PUCHAR destination, const UCHAR* source, ULONG length, const PartGeometry& g) {
  if (g.interlaced)
    CopyFieldLines(destination, source, length, g.width);
  else
    RtlCopyMemory(destination, source, length);
}

}  // namespace

LONG Device::DeliverVideoFrame(ULONG ch) {
  const bool firstPart = (LoadShared(m_nLatchedPart[ch]) & reg::kFirstPartLanded) != 0;
  PartGeometry g;
  {
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&m_FormatLock[ch], &lock);
    if (m_bAwaitSecondPart[ch]) {
      // Frames begin at the new part length after the second part that ends the wait.
      if (!firstPart) m_bAwaitSecondPart[ch] = 0;
      KeReleaseInStackQueuedSpinLock(&lock);
      m_bFirstPartSeen[ch] = 0;
      return -1;
    }
    const ChannelFormat& format = m_ChannelFormat[ch][0];
    g.width = format.InputWidth;
    g.height = format.InputHeight;
    g.interlaced = format.Interlaced != 0;
    g.lineBytes = forms::TransportLineBytes(m_nTransport, g.width);
    const ULONG firstLength = m_nFirstPartLength[ch];
    KeReleaseInStackQueuedSpinLock(&lock);
    g.firstLines = forms::MarginCutLines(g.lineBytes, firstLength, g.height, Description::kDmaBlockSize);
  }
  if (!Deliverable(g)) return -1;
  // A part the board wrote after its input changed, before the monitor stored the new geometry, is dropped rather
  // than read at a size it does not have; its frame's other part goes with it.
  if (!BoardReportsGeometry(*this, ch, g)) {
    m_bFirstPartSeen[ch] = 0;
    return -1;
  }

  PUCHAR area = m_pbyVideoBuffer[ch];
  const ULONG offset = firstPart ? 0 : g.lineBytes * g.firstLines;
  const ULONG length = (firstPart ? g.firstLines : g.height - g.firstLines) * g.lineBytes;
  PUCHAR source = area + offset;
  // A part whose second line still holds the word left in it last time has not been written again.
  if (forms::HoldsSentinel(source + g.lineBytes)) {
    m_bFirstPartSeen[ch] = 0;
    return -1;
  }
  if (firstPart) {
    m_bFirstPartSeen[ch] = 1;
  } else if (!m_bFirstPartSeen[ch]) {
    forms::WriteSentinel(source + g.lineBytes);
    return -1;
  } else {
    m_bFirstPartSeen[ch] = 0;
  }

  VideoSlots& slots = m_VideoSlots[ch];
  const ULONG destinationOffset = firstPart ? 0 : (g.interlaced ? 2 : 1) * offset;
  for (ULONG s = 0; s < kSlotsPerChannel; ++s) {
    if (!LoadShared(slots.Allocated[s])) continue;
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&m_VideoSlotLock[ch][s], &lock);
    PUCHAR buffer = slots.Buffers[s][0];
    bool wake = false;
    forms::FrameBufferState& state = slots.States[s][0];
    if (LoadShared(state.Full) || buffer == nullptr) {
      // A client that has not taken its last frame misses this one; the channel's other clients still get it.
      slots.FirstPartWritten[s] = 0;
      wake = true;
    } else if (firstPart) {
      CopyPart(buffer, source, length, g);
      // The frame's geometry goes with it: the fill reads the frame at it, whatever the channel's is by then.
      state.InputWidth = g.width;
      state.InputHeight = g.height;
      state.Interlaced = g.interlaced ? 1 : 0;
      slots.FirstPartWritten[s] = 1;
    } else if (slots.FirstPartWritten[s]) {
      // A slot taken after this frame's first part landed gets none of it, rather than half a frame; nor does one
      // whose first part was cut at a geometry the input has since left.
      slots.FirstPartWritten[s] = 0;
      if (state.InputWidth == g.width && state.InputHeight == g.height && (state.Interlaced != 0) == g.interlaced) {
        CopyPart(buffer + destinationOffset, source, length, g);
        if (g.interlaced) {
          // The frame's last two rows repeat the two rows four above them.
          const ULONG rowBytes = 2 * g.width, rows = 2 * g.height;
          RtlCopyMemory(buffer + (rows - 2) * rowBytes, buffer + (rows - 6) * rowBytes, 2 * rowBytes);
        }
        StoreShared(state.Full, 1);
        wake = true;
      }
    }
    KeReleaseInStackQueuedSpinLock(&lock);
    if (wake) KeSetEvent(&slots.Events[s], IO_NO_INCREMENT, FALSE);
  }
  forms::WriteSentinel(source + g.lineBytes);
  return 0;
}

}  // namespace family7
