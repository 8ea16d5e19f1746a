// The frame-part delivery's view of a board that lands each frame in two parts in the channel's own DMA block and
// reports them with their sequence number in REG_VIDEO_PART_STATUS: the delivery's and the engine control's hooks as
// such a board answers them, and the interrupt routine's latch of a landed part.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/board_registers.h"
#include "driver/forms/device/part_board.h"
#include "driver/forms/device/two_part_delivery.h"

namespace forms {

// The family's Device derives from this form, from TwoPartDelivery<Desc, Device> and from the other device forms
// (CaptureDevice), and gives it m_VideoDpc[ch], which the latch queues with the channel and the Device as its two
// arguments.
template <TwoPartPlan Desc, class Device>
struct TwoPartBoard : PartBoard<Desc, Device> {
  static constexpr ULONG kPartStatusMask = Desc::kPartSequenceMask << reg::kPartSequenceShift | reg::kPartFirst;

  bool LatestPartIsSecondOf(ULONG ch, ULONG seq) {
    return (self().ReadRegister(reg::VideoPartStatus(ch)) & kPartStatusMask) == seq << reg::kPartSequenceShift;
  }

  ULONG LatestPartSequence(ULONG ch) {
    return (self().ReadRegister(reg::VideoPartStatus(ch)) >> reg::kPartSequenceShift) & Desc::kPartSequenceMask;
  }

  // The reset restarts the board's frame numbering, and every frame after it begins at the part lengths just
  // programmed: no wait for a new split outlives it.
  void OnEngineReset() {
    for (ULONG ch = 0; ch < Desc::kMaxVideoChannels; ++ch) StoreShared(self().m_bAwaitNewSplit[ch], 0);
  }

  // The interrupt routine's step for channel ch's part that landed: latched with its sequence number for the
  // channel's DPC, or, while a copy of the channel runs, dropped, delivery restarting at the next first part.
  void LatchVideoPart(ULONG ch) {
    Device& device = self();
    if (LoadShared(device.m_bVideoCopying[ch])) {
      device.ForgetFirstPart(ch);
      StoreShared(device.m_bResync[ch], 1);
      return;
    }
    const ULONG part = device.ReadRegister(reg::VideoPartStatus(ch));
    StoreShared(device.m_nLatchedPart[ch], static_cast<LONG>(part & reg::kPartFirst));
    StoreShared(device.m_nLatchedSequence[ch],
                static_cast<LONG>((part >> reg::kPartSequenceShift) & Desc::kPartSequenceMask));
    KeInsertQueueDpc(&device.m_VideoDpc[ch], reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(ch)), &device);
  }

 private:
  Device& self() { return static_cast<Device&>(*this); }
};

}  // namespace forms
