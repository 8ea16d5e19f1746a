// The test families and board stand-in of the part-delivery form tests: two video channels, two slots of two
// buffers, frames of 128 x 64 YUY2 pixels cut at the shared split, capture buffers zeroed at allocation.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "driver/forms/device/client_slots.h"
#include "driver/forms/device/frame_split.h"

namespace part_test {

constexpr ULONG kWidth = 128;
constexpr ULONG kHeight = 64;
constexpr ULONG kLineBytes = 2 * kWidth;
constexpr ULONG kChannels = 2;

struct PartFamily {
  static constexpr ULONG kMaxVideoChannels = kChannels;
  static constexpr ULONG kAudioChannels = 1;
  static constexpr ULONG kSlotsPerChannel = 2;
  static constexpr ULONG kCaptureBuffersPerSlot = 2;
  static constexpr ULONG kAudioBuffersPerSlot = 1;
  static constexpr ULONG kCaptureBufferSize = 2 * kWidth * kHeight;
  static constexpr bool kLogsVideoSlotRelease = false;
  static constexpr bool kZeroesCaptureBuffers = true;
};

// What both test devices share: the input geometry on record 0, a block per part, and the board's answers.
template <class Desc>
struct BoardStandIn : forms::ClientSlots<Desc> {
  ULONG m_nTransport = 0;
  volatile LONG m_bNoSignal[kChannels] = {};
  std::vector<UCHAR> blocks[2 * kChannels];
  bool reportsGeometry = true;
  ULONG programmedLength[kChannels] = {};

  bool BoardReportsGeometry(ULONG, ULONG, ULONG, ULONG) { return reportsGeometry; }
  void ProgramPartLength(ULONG ch, ULONG firstLength) { programmedLength[ch] = firstLength; }
};

template <class Device>
std::unique_ptr<Device> MakeDevice() {
  auto device = std::make_unique<Device>();
  device->InitializeSlotEvents();
  for (std::vector<UCHAR>& block : device->blocks) block.assign(2 * kLineBytes * kHeight, 0);
  for (ULONG ch = 0; ch < kChannels; ++ch) {
    for (forms::ChannelFormat& format : device->m_ChannelFormat[ch]) {
      format.InputWidth = kWidth;
      format.InputHeight = kHeight;
    }
    device->SetFrameSplit(ch, kWidth, kHeight);
  }
  return device;
}

template <class Device>
void ReleaseAll(Device& device) {
  for (ULONG ch = 0; ch < kChannels; ++ch)
    for (ULONG s = 0; s < PartFamily::kSlotsPerChannel; ++s)
      if (device.m_VideoSlots[ch].Allocated[s]) device.RleaseVideoBuffer(ch, s);
}

inline bool EventSet(KEVENT& event) {
  LARGE_INTEGER now{};
  return KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &now) == STATUS_SUCCESS;
}

inline ULONG WordAt(const UCHAR* at) {
  ULONG word;
  std::copy(at, at + sizeof word, reinterpret_cast<UCHAR*>(&word));
  return word;
}

}  // namespace part_test
