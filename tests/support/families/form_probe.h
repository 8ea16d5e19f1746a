// The capture rig's probe of a family whose device context is made of the shared device forms: its client slots, its
// channels' run state and stored input, and its video filters' pass count, read where the forms keep them.
#pragma once

#include <iterator>

#include "driver/common/kernel.h"
#include "tests/support/device_probe.h"

namespace test_rig {

// `Family` names the family's Device and video filter context types, `DeviceOf(PKSDEVICE)`, and
// `IsVideoFilterOf(PKSFILTER, channel)`: whether the filter is a video filter of that channel.
template <class Family>
struct FormProbe {
  template <class Slots>
  static unsigned CountAllocated(const Slots& slots) {
    unsigned count = 0;
    for (const ULONG& allocated : slots.Allocated) count += __atomic_load_n(&allocated, __ATOMIC_ACQUIRE) != 0 ? 1 : 0;
    return count;
  }

  static unsigned AllocatedSlots(PKSDEVICE device, unsigned channel) {
    return CountAllocated(Family::DeviceOf(device)->m_VideoSlots[channel]);
  }

  static unsigned HeldFrames(PKSDEVICE device, unsigned channel) {
    const auto& slots = Family::DeviceOf(device)->m_VideoSlots[channel];
    unsigned held = 0;
    for (size_t slot = 0; slot < std::size(slots.Allocated); ++slot) {
      if (__atomic_load_n(&slots.Allocated[slot], __ATOMIC_ACQUIRE) == 0) continue;
      for (const auto& state : slots.States[slot]) held += __atomic_load_n(&state.Full, __ATOMIC_ACQUIRE) != 0 ? 1 : 0;
    }
    return held;
  }

  static bool ChannelRunning(PKSDEVICE device, unsigned channel) {
    return __atomic_load_n(&Family::DeviceOf(device)->m_bVideoRunning[channel], __ATOMIC_ACQUIRE) != 0;
  }

  // A board without audio channels has no audio slots, and none of them runs.
  static unsigned AllocatedAudioSlots(PKSDEVICE device, unsigned audioChannel) {
    if constexpr (requires { Family::DeviceOf(device)->m_AudioSlots; })
      return CountAllocated(Family::DeviceOf(device)->m_AudioSlots[audioChannel]);
    else
      return 0;
  }

  static bool AudioChannelRunning(PKSDEVICE device, unsigned audioChannel) {
    if constexpr (requires { Family::DeviceOf(device)->m_bAudioRunning; })
      return __atomic_load_n(&Family::DeviceOf(device)->m_bAudioRunning[audioChannel], __ATOMIC_ACQUIRE) != 0;
    else
      return false;
  }

  // Record 0 of the channel's formats holds the geometry the driver took: width, and lines per field.
  static bool InputTaken(PKSDEVICE device, unsigned channel, ULONG width, ULONG height) {
    const auto* context = Family::DeviceOf(device);
    const auto& format = context->m_ChannelFormat[channel][0];
    return __atomic_load_n(&context->m_bNoSignal[channel], __ATOMIC_ACQUIRE) == 0 && format.InputWidth == width &&
           format.InputHeight == height;
  }

  // A filter that counts its passes counts one more. The older generation's has no count: its teardown waits for a
  // pass under the filter's processing mutex, with no time-out to reach.
  static void HoldProcessingPass(PKSFILTER filter, unsigned channel, bool inside) {
    if (!Family::IsVideoFilterOf(filter, channel)) return;
    auto* context = static_cast<typename Family::VideoFilter*>(filter->Context);
    if constexpr (requires { context->inProcess; }) {
      if (inside)
        InterlockedIncrement(&context->inProcess);
      else
        InterlockedDecrement(&context->inProcess);
    }
  }

  static constexpr DeviceProbe Make(const KSDEVICE_DISPATCH* dispatch) {
    return DeviceProbe{
        .dispatch = dispatch,
        .allocatedSlots = AllocatedSlots,
        .channelRunning = ChannelRunning,
        .allocatedAudioSlots = AllocatedAudioSlots,
        .audioChannelRunning = AudioChannelRunning,
        .heldFrames = HeldFrames,
        .inputTaken = InputTaken,
        .holdProcessingPass = HoldProcessingPass,
    };
  }
};

// A family whose video filter serves the channel of its factory's descriptor entry (the filter's own descriptor is an
// edited copy while the settings ask for Match Input): `Filter` its video filter context, `Device` its device
// context, `Descriptors` its video filter descriptors by channel.
template <class Filter, class Device, auto& Descriptors>
struct FactoryEntryFamily {
  using VideoFilter = Filter;
  static Device* DeviceOf(PKSDEVICE device) { return static_cast<Device*>(device->Context); }
  static bool IsVideoFilterOf(PKSFILTER filter, unsigned channel) {
    return KsFilterGetParentFilterFactory(filter)->FilterDescriptor == &Descriptors[channel];
  }
};

}  // namespace test_rig
