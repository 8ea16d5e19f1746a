// Delivery of a video channel's frames, which the board lands in two DMA parts without a frame number, into every
// client slot of the channel: the sentinel checks, the wait for frames cut at a new split, skipped slots and
// completion; and the interrupt routine's latch of a landed part.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/board_registers.h"
#include "driver/forms/device/channel_splits.h"
#include "driver/forms/device/client_slots.h"
#include "driver/forms/device/frame_split.h"
#include "driver/forms/device/part_slots.h"

namespace forms {

// Unlike TwoPartDelivery, the two parts of a frame are not paired by a sequence number and there is no resync
// state: a refused or stale part does not make the channel wait, the next first part with fresh data is taken as
// usual. A second part therefore completes the slots that took the last first part accepted, even when the board
// lost the first part of the frame in between (part A of one frame, part B of the next): such a frame is delivered.
// A count of the first parts taken tags each slot's part A, so that only a slot that took it is completed.
//
// The family's Device derives from this form and from the client slots (ClientSlots<Desc>, or VideoClientSlots<Desc>
// on a board without audio channels), and gives it:
// - m_nTransport and m_bNoSignal[ch];
// - PUCHAR FrameBlock(ch): where the channel's parts land, the second right after the first;
// - bool BoardReportsGeometry(ch, width, height, interlaced): the board still reports that input geometry;
// - void ProgramPartLength(ch, firstLength) (see ChannelSplits);
// - for the latch: ReadRegister, m_bVideoCopying[ch] and m_VideoDpc[ch], which it queues with the channel and the
//   Device as its two arguments.
// A description with kDeliversUnderFormatLock true (a family that delivers in the DPC) has each delivery hold the
// channel's format lock from after the no-signal test to its return, so that a format change waits for the part in
// flight; without it, or false, the delivery takes only the slot locks.
template <VideoSlotPlan Desc, class Device>
struct UnpairedPartDelivery : ChannelSplits<Desc, Device> {
  using ChannelSplits<Desc, Device>::m_FrameSplit;

  // The part the interrupt routine latched for the channel's work item: 1 for a first part.
  volatile LONG m_nLatchedPart[Desc::kMaxVideoChannels];
  // A first part was taken and its second part is awaited.
  volatile LONG m_bFirstPartSeen[Desc::kMaxVideoChannels];
  // First parts taken on the channel (wrapping): the tag of the frame the slots now hold part A of.
  volatile ULONG m_nFirstPartCount[Desc::kMaxVideoChannels];
  // After a new part length is programmed: the frame in flight may have been begun at the old length, so no part is
  // taken until a second part has landed.
  volatile LONG m_bAwaitSecondPart[Desc::kMaxVideoChannels];

  // Stores a changed input geometry, cuts the channel's frames at its split and waits for frames cut at it.
  void SetInputFormat(ULONG ch, ULONG width, ULONG height, ULONG interlaced) {
    Device& device = self();
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&device.m_FormatLock[ch], &lock);
    this->StoreInputGeometry(ch, width, height, interlaced);
    StoreShared(m_bFirstPartSeen[ch], 0);
    StoreShared(m_bAwaitSecondPart[ch], 1);
    KeReleaseInStackQueuedSpinLock(&lock);
  }

  // The latched part into every allocated slot of the channel: 0 when it was taken, -1 when it was dropped.
  LONG DeliverVideoFrame(ULONG ch) {
    Device& device = self();
    if (LoadShared(device.m_bNoSignal[ch])) return -1;
    if constexpr (DeliversUnderFormatLock()) {
      // Lock order: the format lock, then each slot's lock inside the copies.
      KLOCK_QUEUE_HANDLE lock;
      KeAcquireInStackQueuedSpinLock(&device.m_FormatLock[ch], &lock);
      const LONG result = DeliverLatchedPart(ch);
      KeReleaseInStackQueuedSpinLock(&lock);
      return result;
    } else {
      return DeliverLatchedPart(ch);
    }
  }

  // The interrupt routine's step for channel ch's part that landed: latched for the channel's DPC, or, while a copy
  // of the channel runs, dropped with the channel's part state left as it is.
  void LatchVideoPart(ULONG ch) {
    Device& device = self();
    if (LoadShared(device.m_bVideoCopying[ch])) return;
    const ULONG part = device.ReadRegister(reg::VideoPartStatus(ch));
    StoreShared(m_nLatchedPart[ch], static_cast<LONG>(part & reg::kPartFirst));
    KeInsertQueueDpc(&device.m_VideoDpc[ch], reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(ch)), &device);
  }

  // The reset restarts the board's frames at the part lengths just programmed: no wait for a second part outlives it.
  void OnEngineReset() {
    for (ULONG ch = 0; ch < Desc::kMaxVideoChannels; ++ch) StoreShared(m_bAwaitSecondPart[ch], 0);
  }

 private:
  static constexpr bool DeliversUnderFormatLock() {
    if constexpr (requires { bool{Desc::kDeliversUnderFormatLock}; })
      return Desc::kDeliversUnderFormatLock;
    else
      return false;
  }

  Device& self() { return static_cast<Device&>(*this); }

  // DeliverVideoFrame's work once the channel has a signal.
  LONG DeliverLatchedPart(ULONG ch) {
    Device& device = self();
    const bool firstPart = LoadShared(m_nLatchedPart[ch]) == 1;
    if (LoadShared(m_bAwaitSecondPart[ch])) {
      if (firstPart) return -1;
      StoreShared(m_bAwaitSecondPart[ch], 0);  // frames begin at the new length from here on
      return -1;
    }

    const ChannelFormat& format = device.m_ChannelFormat[ch][0];
    const ULONG width = LoadShared(format.InputWidth);
    const ULONG height = LoadShared(format.InputHeight);
    const ULONG interlaced = LoadShared(format.Interlaced);
    const ULONG lineBytes = TransportLineBytes(device.m_nTransport, width);
    const ULONG firstLength = LoadShared(m_FrameSplit[ch].FirstLength);
    const ULONG secondLength = LoadShared(m_FrameSplit[ch].SecondLength);
    UCHAR* const block = device.FrameBlock(ch);
    const ULONG length = firstPart ? firstLength : secondLength;
    // The sentinel sits one line and the remainder into the part; a part shorter than two lines has no room for it.
    if (block == nullptr || lineBytes == 0 || length < 2 * lineBytes) return -1;
    UCHAR* const src = firstPart ? block : block + firstLength;
    UCHAR* const sentinel = src + lineBytes + length % lineBytes;
    // A frame captured across a size change is dropped rather than labelled with a size it does not have (see
    // TwoPartDelivery); its second part is refused too.
    if (!device.BoardReportsGeometry(ch, width, height, interlaced)) {
      StoreShared(m_bFirstPartSeen[ch], 0);
      return -1;
    }

    if (firstPart) {
      if (HoldsSentinel(sentinel)) return -1;  // not written again: the awaited second part stays due
      StoreShared(m_bFirstPartSeen[ch], 1);
      StoreShared(m_nFirstPartCount[ch], LoadShared(m_nFirstPartCount[ch]) + 1);  // the delivery is its one writer
    } else {
      if (LoadShared(m_bFirstPartSeen[ch]) == 0 || HoldsSentinel(sentinel)) {
        WriteSentinel(sentinel);
        return -1;
      }
      StoreShared(m_bFirstPartSeen[ch], 0);
    }

    // A slot whose client has not consumed its next buffer is woken, and the coming second part is refused for
    // every slot.
    const ULONG tag = LoadShared(m_nFirstPartCount[ch]);
    const ULONG tookSecondPart = CopyPartIntoSlots<Desc>(
        device, ch, firstPart, tag, src, length, firstLength, [ch](Device& owner) {
          if (LoadShared(owner.m_bNoSignal[ch])) return false;
          StoreShared(owner.m_bFirstPartSeen[ch], 0);
          return true;
        });
    WriteSentinel(sentinel);  // the part is consumed
    if (!firstPart) CompletePartFrames<Desc>(device, ch, tag, tookSecondPart, true, width, height, interlaced);
    return 0;
  }
};

}  // namespace forms
