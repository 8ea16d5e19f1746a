// Delivery of a video channel's frames, which the board lands in two DMA parts, into every client slot of the
// channel: the sentinel and sequence checks, resynchronisation, the wait for frames cut at a new split, overruns and
// completion; and the input geometry a new split comes from.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/channel_splits.h"
#include "driver/forms/device/client_slots.h"
#include "driver/forms/device/frame_split.h"
#include "driver/forms/device/part_slots.h"

namespace forms {

// Where a landed part is read and written: `length` bytes from `source`, the second part going `secondPartOffset`
// bytes into an entry of one buffer, and the word the delivery checks and leaves behind at `sentinel`.
struct PartCut {
  UCHAR* source;
  ULONG length;
  ULONG secondPartOffset;
  UCHAR* sentinel;
};

// What the family's description gives the delivery beyond the slots: sequence numbers count modulo
// kPartSequenceMask + 1.
template <class Desc>
concept TwoPartPlan = VideoSlotPlan<Desc> && requires { ULONG{Desc::kPartSequenceMask}; } &&
                      Desc::kSlotsPerChannel <= 32;  // a bit per slot marks the slots that took a second part

// What the description may add: kMarksRefusedSecondPart (default true) false leaves a refused second part as the
// board wrote it, for a board whose second part has a block of its own that the next frame's first part never
// reaches; kPartsPerEntry (see ClientSlots) 2 copies each part into its own buffer of the entry.
//
// The family's Device derives from this form and from ClientSlots<Desc>, and gives it:
// - m_nTransport and m_bNoSignal[ch];
// - PUCHAR FrameBlock(ch): where the channel's parts land, the second right after the first; or instead
//   PUCHAR PartSource(ch, firstPart): where the channel's first or second part lands (null without a block);
// - bool BoardReportsGeometry(ch, width, height, interlaced): the board still reports that input geometry;
// - bool LatestPartIsSecondOf(ch, seq): the last part the board reports landed is the second part of frame seq;
// - ULONG LatestPartSequence(ch): the frame sequence number of that last part;
// - void ProgramPartLength(ch, firstLength): the board's first-part length, read as each frame begins (see
//   ChannelSplits).
// It may also give bool CutPart(ch, firstPart, width, height, lineBytes, firstLength, PartCut& cut): its own cut of
// the landed part of a w x h frame (lines per field) whose first part the board makes firstLength bytes long; false
// when that geometry gives no part to deliver. Without it each part is taken whole, the second right behind the
// first, with the sentinel one line and the remainder into the part.
template <TwoPartPlan Desc, class Device>
struct TwoPartDelivery : ChannelSplits<Desc, Device> {
  using ChannelSplits<Desc, Device>::m_FrameSplit;

  // The part the interrupt routine latched for the channel's work item: 1 for a first part, and its frame number.
  volatile LONG m_nLatchedPart[Desc::kMaxVideoChannels];
  volatile LONG m_nLatchedSequence[Desc::kMaxVideoChannels];
  volatile LONG m_bFirstPartSeen[Desc::kMaxVideoChannels];
  volatile LONG m_nFirstPartSequence[Desc::kMaxVideoChannels];
  volatile LONG m_bResync[Desc::kMaxVideoChannels];
  // After a new part length is programmed: first parts are taken again from this sequence number on, since the
  // frame in flight may have been begun at the old length.
  volatile LONG m_bAwaitNewSplit[Desc::kMaxVideoChannels];
  volatile LONG m_nNewSplitSequence[Desc::kMaxVideoChannels];

  // Stores a changed input geometry, cuts the channel's frames at its split and waits for frames cut at it.
  void SetInputFormat(ULONG ch, ULONG width, ULONG height, ULONG interlaced) {
    Device& device = self();
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&device.m_FormatLock[ch], &lock);
    this->StoreInputGeometry(ch, width, height, interlaced);
    // The last part that landed belongs to frame S; frame S + 1 may already have begun at the old length, its parts
    // landing where the old split put them. Delivery waits for frame S + 2.
    const ULONG landed = device.LatestPartSequence(ch);
    StoreShared(m_nNewSplitSequence[ch], static_cast<LONG>((landed + 2) & Desc::kPartSequenceMask));
    StoreShared(m_bAwaitNewSplit[ch], 1);
    StoreShared(m_bResync[ch], 1);
    KeReleaseInStackQueuedSpinLock(&lock);
  }

  // The latched part into every allocated slot of the channel: 0 when it was taken, -1 when it was dropped.
  LONG DeliverVideoFrame(ULONG ch) {
    Device& device = self();
    const bool firstPart = LoadShared(m_nLatchedPart[ch]) == 1;
    const ULONG seq = static_cast<ULONG>(LoadShared(m_nLatchedSequence[ch]));
    if (LoadShared(m_bResync[ch])) {
      ForgetFirstPart(ch);
      if (!firstPart) return -1;  // resynchronisation ends only on a first part
      StoreShared(m_bResync[ch], 0);
    }
    if (LoadShared(device.m_bNoSignal[ch])) return -1;
    if (LoadShared(m_bAwaitNewSplit[ch])) {
      // A frame before the awaited one is less than half the sequence range behind it.
      const ULONG behind = (static_cast<ULONG>(LoadShared(m_nNewSplitSequence[ch])) - seq) & Desc::kPartSequenceMask;
      if (!firstPart || (behind != 0 && behind < (Desc::kPartSequenceMask + 1) / 2)) {
        ForgetFirstPart(ch);
        return -1;
      }
      StoreShared(m_bAwaitNewSplit[ch], 0);
    }

    const ChannelFormat& format = device.m_ChannelFormat[ch][0];
    const ULONG width = LoadShared(format.InputWidth);
    const ULONG height = LoadShared(format.InputHeight);
    const ULONG interlaced = LoadShared(format.Interlaced);
    const ULONG lineBytes = TransportLineBytes(device.m_nTransport, width);
    const ULONG firstLength = LoadShared(m_FrameSplit[ch].FirstLength);
    const ULONG secondLength = LoadShared(m_FrameSplit[ch].SecondLength);
    PartCut cut;
    if (!CutLandedPart(ch, firstPart, width, height, lineBytes, firstLength, secondLength, cut)) return -1;
    UCHAR* const src = cut.source;
    const ULONG length = cut.length;
    UCHAR* const sentinel = cut.sentinel;
    // A frame captured across a size change is never labelled with the size it does not have: it is dropped. From an
    // input change until the polling thread stores the new geometry, the board cuts frames of the new size at the old
    // split: such parts pass the sentinel test, yet the bytes at the old split hold neither size whole.
    if (!device.BoardReportsGeometry(ch, width, height, interlaced)) {
      ForgetFirstPart(ch);
      return -1;
    }

    if (firstPart) {
      if (HoldsSentinel(sentinel)) {  // the board has not written this part again
        ForgetFirstPart(ch);
        return -1;
      }
      StoreShared(m_bFirstPartSeen[ch], 1);
      StoreShared(m_nFirstPartSequence[ch], static_cast<LONG>(seq));
      StoreShared(m_bResync[ch], 0);
    } else {
      if (LoadShared(m_bFirstPartSeen[ch]) == 0 || HoldsSentinel(sentinel)) {
        if constexpr (MarksRefusedSecondPart()) WriteSentinel(sentinel);
        ForgetFirstPart(ch);
        StoreShared(m_bResync[ch], 1);
        return -1;
      }
      if (LoadShared(m_bFirstPartSeen[ch]) != 1 || static_cast<ULONG>(LoadShared(m_nFirstPartSequence[ch])) != seq) {
        ForgetFirstPart(ch);  // the two parts belong to different frames
        StoreShared(m_bResync[ch], 1);
        return -1;
      }
      ForgetFirstPart(ch);
    }

    // Overrun: a client that has not consumed its next buffer is woken, and the channel restarts at the next first
    // part.
    const ULONG tookSecondPart = CopyPartIntoSlots<Desc>(
        device, ch, firstPart, seq, src, length, cut.secondPartOffset, [ch](Device& owner) {
          if (LoadShared(owner.m_bNoSignal[ch])) return false;
          owner.ForgetFirstPart(ch);
          StoreShared(owner.m_bResync[ch], 1);
          return true;
        });
    WriteSentinel(sentinel);  // the part is consumed
    if (!firstPart) {
      // The board writes the next frame's second part right after that frame's first part has landed. When the
      // board reports any part after this one, the copy (held off between the interrupt and now) may have read bytes
      // of the next frame over this one's: the frame is dropped rather than delivered with a torn lower half.
      CompletePartFrames<Desc>(device, ch, seq, tookSecondPart, device.LatestPartIsSecondOf(ch, seq), width, height,
                               interlaced);
    }
    return 0;
  }

  // Channel part state back to "waiting for a first part".
  void ForgetFirstPart(ULONG ch) {
    StoreShared(m_bFirstPartSeen[ch], 0);
    StoreShared(m_nFirstPartSequence[ch], 0);
  }

 private:
  Device& self() { return static_cast<Device&>(*this); }

  static constexpr bool MarksRefusedSecondPart() {
    if constexpr (requires { bool{Desc::kMarksRefusedSecondPart}; })
      return Desc::kMarksRefusedSecondPart;
    else
      return true;
  }

  // The Device's own cut of the landed part, or the whole part: the sentinel one line and the remainder into it, a
  // part shorter than two lines having no room for it.
  bool CutLandedPart(ULONG ch, bool firstPart, ULONG width, ULONG height, ULONG lineBytes, ULONG firstLength,
                     ULONG secondLength, PartCut& cut) {
    Device& device = self();
    if constexpr (requires { device.CutPart(ch, firstPart, width, height, lineBytes, firstLength, cut); }) {
      return device.CutPart(ch, firstPart, width, height, lineBytes, firstLength, cut);
    } else {
      UCHAR* const src = LandedPart(ch, firstPart, firstLength);
      const ULONG length = firstPart ? firstLength : secondLength;
      if (src == nullptr || lineBytes == 0 || length < 2 * lineBytes) return false;
      cut = PartCut{src, length, firstLength, src + lineBytes + length % lineBytes};
      return true;
    }
  }

  // Where the landed part lies: the Device's own PartSource when it has one, else in FrameBlock(ch), the second part
  // right after the first. Null without a block.
  UCHAR* LandedPart(ULONG ch, bool firstPart, ULONG firstLength) {
    Device& device = self();
    if constexpr (requires { device.PartSource(ch, firstPart); }) {
      return device.PartSource(ch, firstPart);
    } else {
      UCHAR* const block = device.FrameBlock(ch);
      return block == nullptr || firstPart ? block : block + firstLength;
    }
  }
};

}  // namespace forms
