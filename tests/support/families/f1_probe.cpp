// Where board family 1's driver keeps what the capture rig reads: its device context's slot, run and input fields,
// and its video filters' pass count.
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/device_dispatch.h"
#include "driver/families/f1/video/video_filter.h"
#include "tests/support/device_probe.h"

namespace test_rig {

namespace {

template <class Slots>
unsigned CountAllocated(const Slots& slots) {
  unsigned count = 0;
  for (const ULONG& allocated : slots.Allocated) count += __atomic_load_n(&allocated, __ATOMIC_ACQUIRE) != 0 ? 1 : 0;
  return count;
}

unsigned AllocatedSlots(PKSDEVICE device, unsigned channel) {
  return CountAllocated(family1::DeviceOf(device)->m_VideoSlots[channel]);
}

unsigned HeldFrames(PKSDEVICE device, unsigned channel) {
  const family1::VideoSlots& slots = family1::DeviceOf(device)->m_VideoSlots[channel];
  unsigned held = 0;
  for (unsigned slot = 0; slot < family1::kSlotsPerChannel; ++slot) {
    if (__atomic_load_n(&slots.Allocated[slot], __ATOMIC_ACQUIRE) == 0) continue;
    for (const family1::FrameBufferState& state : slots.States[slot])
      held += __atomic_load_n(&state.Full, __ATOMIC_ACQUIRE) != 0 ? 1 : 0;
  }
  return held;
}

bool ChannelRunning(PKSDEVICE device, unsigned channel) {
  return __atomic_load_n(&family1::DeviceOf(device)->m_bVideoRunning[channel], __ATOMIC_ACQUIRE) != 0;
}

unsigned AllocatedAudioSlots(PKSDEVICE device, unsigned audioChannel) {
  return CountAllocated(family1::DeviceOf(device)->m_AudioSlots[audioChannel]);
}

bool AudioChannelRunning(PKSDEVICE device, unsigned audioChannel) {
  return __atomic_load_n(&family1::DeviceOf(device)->m_bAudioRunning[audioChannel], __ATOMIC_ACQUIRE) != 0;
}

bool InputTaken(PKSDEVICE device, unsigned channel, ULONG width, ULONG height) {
  const family1::Device* context = family1::DeviceOf(device);
  const family1::ChannelFormat& format = context->m_ChannelFormat[channel][0];
  return __atomic_load_n(&context->m_bNoSignal[channel], __ATOMIC_ACQUIRE) == 0 && format.InputWidth == width &&
         format.InputHeight == height;
}

void HoldProcessingPass(PKSFILTER filter, unsigned channel, bool inside) {
  if (filter->Descriptor != &family1::VideoFilterDescriptors[channel]) return;
  auto* context = static_cast<family1::CVideoCaptureFilter*>(filter->Context);
  if (inside)
    InterlockedIncrement(&context->inProcess);
  else
    InterlockedDecrement(&context->inProcess);
}

}  // namespace

extern const DeviceProbe kFamily1Probe;
const DeviceProbe kFamily1Probe{
    .dispatch = &family1::DeviceDispatch,
    .allocatedSlots = AllocatedSlots,
    .channelRunning = ChannelRunning,
    .allocatedAudioSlots = AllocatedAudioSlots,
    .audioChannelRunning = AudioChannelRunning,
    .heldFrames = HeldFrames,
    .inputTaken = InputTaken,
    .holdProcessingPass = HoldProcessingPass,
};

}  // namespace test_rig
