// A driver that binds every board it is given to family 4's device side on the second-generation life cycle, with
// no filter factories, the embedded-audio one alone, or the family's own, as a test chooses; and the part-taking
// capture client.
#include <gtest/gtest.h>

#include "driver/families/f4/audio/audio_descriptors.h"
#include "driver/families/f4/filter_factories.h"
#include "tests/family4/family4_fixture.h"

namespace family4_testing {
namespace {

namespace rig = second_generation_testing;
using family4::Device;

}  // namespace

PDRIVER_INITIALIZE DriverEntryWith(Factories factories) {
  switch (factories) {
    case Factories::kNone: return rig::TestDriver<Device, family4::PnpAdd, rig::NoFactories<Device>>::Entry;
    case Factories::kEmbeddedAudio:
      return rig::TestDriver<Device, family4::PnpAdd,
                             rig::EmbeddedAudioFactory<Device, family4::AudioFilterDescriptors>>::Entry;
    case Factories::kFamily: break;
  }
  return rig::TestDriver<Device, family4::PnpAdd, family4::CreateFilterFactories>::Entry;
}

PartClient::PartClient(family4::Device* device, ULONG ch, ULONG slot) : device_(device), channel_(ch), slot_(slot) {
  EXPECT_EQ(device_->AllocVideoBuffer(ch, slot), 0);
}

PartClient::~PartClient() { device_->RleaseVideoBuffer(channel_, slot_); }

bool PartClient::TakeFrame(TakenFrame& frame) {
  family4::VideoSlots& slots = device_->m_VideoSlots[channel_];
  KLOCK_QUEUE_HANDLE lock;
  KeAcquireInStackQueuedSpinLock(&device_->m_VideoSlotLock[channel_][slot_], &lock);
  const ULONG b = readIndex_;
  const bool full = slots.States[slot_][b].Full != 0;
  if (full) {
    frame.state = slots.States[slot_][b];
    const ULONG firstLength = slots.PartLengths[slot_][b][0];
    const ULONG secondLength = slots.PartLengths[slot_][b][1];
    frame.first.assign(slots.Buffers[slot_][b], slots.Buffers[slot_][b] + firstLength);
    frame.second.assign(slots.SecondPartBuffers[slot_][b], slots.SecondPartBuffers[slot_][b] + secondLength);
    slots.States[slot_][b].Full = 0;
    readIndex_ = (readIndex_ + 1) % family4::kCaptureBuffersPerSlot;
  }
  KeReleaseInStackQueuedSpinLock(&lock);
  return full;
}

}  // namespace family4_testing
