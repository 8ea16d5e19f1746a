// The second-generation life cycle's video path without work items: the channel's DPC runs the delivery itself, at
// DISPATCH_LEVEL.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

// The family's Device derives from this form (through the life cycle) and gives it ProcessVideoInterrupt(ch), which
// here runs in the DPC: whatever it takes must be a spin lock, and it must not wait. Nothing is left to wait for once
// the channel is off; the life cycle's teardown disconnects the interrupt and flushes the queued DPCs before the DMA
// memory goes, which is what keeps a copy out of freed memory.
template <class Desc, class Device>
struct DpcVideoDelivery {
  void InitializeVideoPath() {}
  void AwaitChannelDelivery(ULONG) {}
  void AwaitOutstandingDeliveries() {}

  // Queued by the interrupt routine for video channel `channel`; `deviceArgument` is the Device.
  static void VideoDpc(PKDPC, PVOID, PVOID channel, PVOID deviceArgument) {
    const ULONG ch = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(channel));
    static_cast<Device*>(deviceArgument)->ProcessVideoInterrupt(ch);
  }
};

}  // namespace forms
