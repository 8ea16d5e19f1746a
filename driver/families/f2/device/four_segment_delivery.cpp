// Delivery of family 2's frames, which the board lands in two halves of two segments each, into every client slot of
// the video channel: the stale-block check, the pairing of the halves and the completion of a slot's buffer.
#include "driver/common/shared_word.h"
#include "driver/families/f2/device/device.h"
#include "driver/families/f2/device/registers.h"

namespace family2 {
namespace {

static_assert(kSlotsPerChannel <= 32, "a bit per slot marks the slots that took a second half");

// Only inputs this wide or wider have their sentinels checked for a stale half.
constexpr ULONG kStaleCheckWidth = 1920;

// The two segments of one half: where each lies in its block, where it goes in a capture buffer, and the dword one
// line before its end that the delivery marks once it has consumed the segment.
struct HalfPieces {
  PUCHAR source[2];
  ULONG length[2];
  ULONG destination[2];
  PUCHAR sentinel[2];
};

ULONG ReadWord(const UCHAR* at) {
  ULONG word;
  RtlCopyMemory(&word, at, sizeof word);
  return word;
}

void CopyPieces(const HalfPieces& pieces, PUCHAR buffer) {
  for (ULONG i = 0; i < 2; ++i) RtlCopyMemory(buffer + pieces.destination[i], pieces.source[i], pieces.length[i]);
}

void WriteSentinels(const HalfPieces& pieces) {
  const ULONG sentinel = kFrameSentinel;
  for (PUCHAR at : pieces.sentinel) RtlCopyMemory(at, &sentinel, sizeof sentinel);
}

// False when a segment of the half has no block or no room for its sentinel a line before its end; the input rule
// keeps such geometries out, and this keeps every sentinel inside its block should one get through.
bool PiecesOf(Device& device, bool firstHalf, ULONG lineBytes, HalfPieces& pieces) {
  ULONG lengths[kFrameSegmentCount];
  for (ULONG k = 0; k < kFrameSegmentCount; ++k) lengths[k] = LoadShared(device.m_FrameSegments.Segment[k].Length);
  const ULONG firstSegment = firstHalf ? 0 : 2;
  ULONG destination = firstHalf ? 0 : lengths[0] + lengths[1];
  for (ULONG i = 0; i < 2; ++i) {
    const ULONG k = firstSegment + i;
    PUCHAR block = device.m_pbyVideoBuffer[k];
    if (block == nullptr || lineBytes == 0 || lengths[k] < lineBytes + sizeof(ULONG)) return false;
    pieces.source[i] = block;
    pieces.length[i] = lengths[k];
    pieces.destination[i] = destination;
    pieces.sentinel[i] = block + lengths[k] - lineBytes;
    destination += lengths[k];
  }
  return true;
}

// A lost board reads all ones: no match.
bool BoardReportsGeometry(Device& device, ULONG width, ULONG height, ULONG interlaced) {
  const ULONG status = device.ReadRegister(forms::reg::kInputStatus);
  const ULONG size = device.ReadRegister(forms::reg::InputSize(0));
  return (size & 0xFFFF) == width && size >> 16 == height &&
         ((status & forms::reg::InputInterlacedBit(0)) != 0 ? 1u : 0u) == interlaced;
}

// Writes the sentinels of one half whose blocks will not be copied.
void MarkConsumed(Device& device, bool firstHalf, ULONG lineBytes) {
  HalfPieces pieces;
  if (PiecesOf(device, firstHalf, lineBytes, pieces)) WriteSentinels(pieces);
}

// Whether blocks 2 and 3, just copied as a second half, belong to the frame of the first half taken before it: the
// sentinel that delivery left a line before the end of segment 1 is still in place. The board writes the segments in
// order, so it writes blocks 2 and 3 again only after it has written block 1, which wipes that sentinel. Neither the
// interrupt routine's resync flag nor the half latched from REG_VIDEO_PART_STATUS can tell: interrupts served late
// merge into one, which reads only the last half, so a second half, the next first half and its second half may all
// have landed unseen since the first half was taken.
bool FirstHalfStillInBlocks(Device& device, ULONG lineBytes) {
  HalfPieces first;
  if (!PiecesOf(device, true, lineBytes, first)) return false;
  KeMemoryBarrier();  // the copy's reads of blocks 2 and 3 come before this one
  return ReadWord(first.sentinel[1]) == kFrameSentinel;
}

// Whether blocks 0 and 1, just copied as a first half, still held that half throughout the copy: no half has landed
// since. A half landed since means the board has gone on to the next frame, whose segment 0 it may already be writing
// into block 0. The copy may outlast a frame, so the second half and the next first half may both land during it,
// and the half status then names a first half again. What tells, read in this order:
// - REG_INT_STATUS: a video half landed that the interrupt routine has not served yet (its interrupt served late).
// - the resync flag: the routine served a half during the copy. It sets the flag before it acknowledges the status
//   bit, so a half it serves meanwhile is seen by one of these two reads at least.
// - REG_VIDEO_PART_STATUS: a second half landed last whose status bit the routine of the half copied here
//   acknowledged unserved (raised between the routine's read of REG_INT_STATUS and its acknowledgement).
// The routine acknowledges a half's bit before it latches the half, so the bit of the half copied here is clear by
// now. A lost board reads all ones: not kept.
bool FirstHalfUndisturbed(Device& device, ULONG ch) {
  KeMemoryBarrier();  // the copy's reads of blocks 0 and 1 come before these
  const ULONG pending = device.ReadRegister(forms::reg::kIntStatus);
  if (pending == forms::reg::kAllOnes || (pending & reg::kVideoStatusBit) != 0) return false;
  if (LoadShared(device.m_bResync[ch]) != 0) return false;
  const ULONG status = device.ReadRegister(reg::kVideoPartStatus);
  return status != forms::reg::kAllOnes && (status & reg::kFirstHalf) != 0;
}

// Whether the half in `pieces` may be copied: a signal, no frame begun at old segment lengths still landing, a first
// half to join a second half to, the board still reporting the stored geometry, and no sentinel left in place.
bool MayTakeHalf(Device& device, ULONG ch, bool firstHalf, const HalfPieces& pieces, ULONG width, ULONG height,
                 ULONG interlaced) {
  if (LoadShared(device.m_bNoSignal[ch])) return false;
  if (LoadShared(device.m_bAwaitSecondHalf[ch])) {
    // A frame begun at the old segment lengths ends with this second half; the next first half is cut at the new.
    if (!firstHalf) StoreShared(device.m_bAwaitSecondHalf[ch], 0);
    return false;
  }
  if (!firstHalf && !LoadShared(device.m_bFirstPartSeen[ch])) return false;
  // From an input change until the polling thread stores the new geometry, the board writes frames of the new size
  // at the old segment lengths: such a half is never labelled with a size it does not have.
  if (!BoardReportsGeometry(device, width, height, interlaced)) return false;
  // A sentinel still in place: the board has not written the blocks again since they were consumed.
  return width < kStaleCheckWidth ||
         (ReadWord(pieces.sentinel[0]) != kFrameSentinel && ReadWord(pieces.sentinel[1]) != kFrameSentinel);
}

}  // namespace

void Device::ForgetFirstHalf(ULONG ch) { StoreShared(m_bFirstPartSeen[ch], 0); }

LONG Device::DeliverVideoFrame(ULONG ch) {
  if (ch != 0) return -1;
  // The latch is taken, not read: a second work item queued for the same interrupt (the DPC queues one again as soon
  // as the first has started) finds nothing, rather than copying blocks that already carry the sentinels.
  const LONG latched = InterlockedExchange(&m_nLatchedPart[ch], kNoHalfLatched);
  if (latched == kNoHalfLatched) return -1;
  const bool firstHalf = (static_cast<ULONG>(latched) & reg::kFirstHalf) != 0;
  const bool halfLost = InterlockedExchange(&m_bResync[ch], 0) != 0;
  if (halfLost) ForgetFirstHalf(ch);

  const ChannelFormat& format = m_ChannelFormat[ch][0];
  const ULONG width = LoadShared(format.InputWidth);
  const ULONG height = LoadShared(format.InputHeight);
  const ULONG interlaced = LoadShared(format.Interlaced);
  const ULONG lineBytes = forms::TransportLineBytes(m_nTransport, width);
  HalfPieces pieces;
  if (!PiecesOf(*this, firstHalf, lineBytes, pieces)) {
    ForgetFirstHalf(ch);
    return -1;
  }
  // From here on the half is consumed, whether it is delivered or dropped. Where the sentinels are checked, they say
  // so even for a dropped half, so that a later signal of this half that brought no new bytes is seen as stale rather
  // than joined to another frame's half.
  const bool sentinelsChecked = width >= kStaleCheckWidth;
  // A half lost before this one (overtaken by it, or dropped during a copy) is consumed too.
  if (halfLost && sentinelsChecked) MarkConsumed(*this, !firstHalf, lineBytes);
  if (!MayTakeHalf(*this, ch, firstHalf, pieces, width, height, interlaced)) {
    if (sentinelsChecked) WriteSentinels(pieces);
    ForgetFirstHalf(ch);
    return -1;
  }
  if (firstHalf) {
    StoreShared(m_bFirstPartSeen[ch], 1);
    ++m_nFrameNumber[ch];
  } else {
    ForgetFirstHalf(ch);
  }
  const ULONG frame = m_nFrameNumber[ch];

  VideoSlots& slots = m_VideoSlots[ch];
  ULONG tookSecondHalf = 0;  // bit s: slot s holds both halves of this frame, not yet marked full
  for (ULONG s = 0; s < kSlotsPerChannel; ++s) {
    bool signal = false;
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&m_VideoSlotLock[ch][s], &lock);
    if (slots.Allocated[s]) {
      const LONG b = slots.WriteIndex[s];
      PUCHAR buffer = slots.Buffers[s][b];
      if (buffer == nullptr || (firstHalf && slots.States[s][b].Full)) {
        // The reader has not taken buffer b yet (or the slot has none): the frame is dropped for every slot, and
        // the client is woken so that its pin delivers in time.
        slots.FirstPartWritten[s] = 0;
        ForgetFirstHalf(ch);
        signal = !LoadShared(m_bNoSignal[ch]);
      } else if (firstHalf) {
        CopyPieces(pieces, buffer);
        slots.FirstPartWritten[s] = 1;
        slots.FirstPartSequence[s] = frame;
      } else if (slots.FirstPartWritten[s] && slots.FirstPartSequence[s] == frame) {
        // Only a buffer that took this frame's first half is completed: a slot allocated between the halves waits
        // for the next frame.
        CopyPieces(pieces, buffer);
        tookSecondHalf |= 1u << s;
      }
    }
    KeReleaseInStackQueuedSpinLock(&lock);
    if (signal) KeSetEvent(&slots.Events[s], IO_NO_INCREMENT, FALSE);
  }
  // A half landed since the one this copy took (for a first half, the board's status registers or the resync flag the
  // interrupt routine sets when it serves a half during the copy tell; for a second half, that flag or the sentinel
  // of the first half it would complete) means the copy ran late, into the time the board writes these blocks again:
  // they may hold a later frame's bytes already, and a half copied so is dropped rather than delivered torn (a first
  // half is forgotten, so that no second half completes a buffer from it). Where the sentinels are checked, both
  // halves are then marked consumed, the one the interrupt routine dropped included: unmarked, it would pass for
  // fresh if its next signal came without new bytes. A sentinel that lands on bytes the board has already written
  // again costs that half, never a torn frame. Where they are not checked, a sentinel is not written over bytes that
  // may be new.
  const bool undisturbed = firstHalf ? FirstHalfUndisturbed(*this, ch)
                                     : LoadShared(m_bResync[ch]) == 0 && FirstHalfStillInBlocks(*this, lineBytes);
  if (undisturbed || sentinelsChecked) WriteSentinels(pieces);
  if (!undisturbed && sentinelsChecked) MarkConsumed(*this, !firstHalf, lineBytes);
  if (firstHalf && !undisturbed) ForgetFirstHalf(ch);
  if (!firstHalf) CompleteFrame(ch, frame, tookSecondHalf, undisturbed, width, height, interlaced);
  return 0;
}

void Device::CompleteFrame(ULONG ch, ULONG frame, ULONG tookSecondHalf, bool intact, ULONG width, ULONG height,
                           ULONG interlaced) {
  VideoSlots& slots = m_VideoSlots[ch];
  for (ULONG s = 0; s < kSlotsPerChannel; ++s) {
    if ((tookSecondHalf & (1u << s)) == 0) continue;
    bool signal = false;
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&m_VideoSlotLock[ch][s], &lock);
    // A slot given back and taken again since the copy holds no part of this frame.
    if (slots.Allocated[s] && slots.FirstPartWritten[s] && slots.FirstPartSequence[s] == frame) {
      slots.FirstPartWritten[s] = 0;
      if (intact) {
        const LONG b = slots.WriteIndex[s];
        slots.WriteIndex[s] = b + 1 == static_cast<LONG>(kCaptureBuffersPerSlot) ? 0 : b + 1;
        FrameBufferState& state = slots.States[s][b];
        state.InputWidth = width;
        state.InputHeight = height;
        state.Interlaced = interlaced;
        StoreShared(state.Full, 1);
        signal = !LoadShared(m_bNoSignal[ch]);
      }
    }
    KeReleaseInStackQueuedSpinLock(&lock);
    if (signal) KeSetEvent(&slots.Events[s], IO_NO_INCREMENT, FALSE);
  }
}

}  // namespace family2
