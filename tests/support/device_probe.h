// What the capture rig reads of a started device's own state. Each family's driver keeps that state in its own
// device and filter contexts: a family adds its probe (families/) and its line in device_probes.cpp.
#pragma once

#include "driver/common/kernel.h"

namespace test_rig {

struct DeviceProbe {
  const KSDEVICE_DISPATCH* dispatch;  // the family's device callbacks, which the binding list records per device

  // Client slots of the video channel that pins own now, and whether the channel captures.
  unsigned (*allocatedSlots)(PKSDEVICE device, unsigned channel);
  bool (*channelRunning)(PKSDEVICE device, unsigned channel);
  // The same for an audio channel.
  unsigned (*allocatedAudioSlots)(PKSDEVICE device, unsigned audioChannel);
  bool (*audioChannelRunning)(PKSDEVICE device, unsigned audioChannel);
  // Captured frames waiting in the channel's client slots for their readers.
  unsigned (*heldFrames)(PKSDEVICE device, unsigned channel);
  // The driver sees a signal on the input and has taken `width` x `height` (lines per field when interlaced).
  bool (*inputTaken)(PKSDEVICE device, unsigned channel, ULONG width, ULONG height);
  // One processing pass more (`inside`) or less in `filter` when it is a video filter of `channel`.
  void (*holdProcessingPass)(PKSFILTER filter, unsigned channel, bool inside);
};

// The probe of the family `device` is bound to; stops the run when no probe serves it.
const DeviceProbe& ProbeOf(PKSDEVICE device);

}  // namespace test_rig
