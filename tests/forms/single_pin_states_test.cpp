// The single-pin state steps over the single-pin test family: the slot is taken at ACQUIRE and given back at STOP
// without a log line, also when no slot can be had; and an output the family refuses ends the ACQUIRE with its status
// before a slot, a capture buffer, a message-frame buffer or a canvas is taken.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/common/ks_guids.h"
#include "platform/kernel/debug_log.h"
#include "platform/kernel/pool.h"
#include "tests/forms/single_pin_family.h"

namespace {

using single_pin::MakeConnection;
using single_pin::Pin;
using single_pin::Rig;

size_t OutstandingBlocks() { return platform::OutstandingPool().size(); }

TEST(SinglePinStates, TakingAndGivingBackTheSlotLogsNothing) {
  Rig rig;
  Pin* pin = rig.AddPin(0, MakeConnection(1920, 1080, ks_guids::kFourccYuy2, 16));
  ASSERT_NE(pin, nullptr);
  platform::ClearDebugLog();
  ASSERT_EQ(rig.Step(0, KSSTATE_RUN), STATUS_SUCCESS);
  EXPECT_NE(pin->VideoInfoIndex, static_cast<LONG>(single_pin::kNoSlot));
  EXPECT_EQ(rig.device.m_VideoSlots[0].Allocated[pin->VideoInfoIndex], 1u);
  ASSERT_EQ(rig.Step(0, KSSTATE_STOP), STATUS_SUCCESS);
  EXPECT_EQ(pin->VideoInfoIndex, static_cast<LONG>(single_pin::kNoSlot));
  // A second STOP finds no count to give back.
  ASSERT_EQ(Pin::DispatchSetDeviceState(rig.KsPinOf(0), KSSTATE_STOP, KSSTATE_STOP), STATUS_SUCCESS);
  EXPECT_EQ(platform::DebugLogLines(), std::vector<std::string>{});

  // Every slot of the channel taken by other filters: the ACQUIRE fails, silently too.
  for (ULONG& reserved : rig.device.m_VideoSlots[0].Reserved) reserved = 1;
  EXPECT_EQ(rig.Step(0, KSSTATE_ACQUIRE), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(pin->m_nState, KSSTATE_STOP);
  EXPECT_EQ(rig.filter->Active, static_cast<LONG>(single_pin::kNoSlot));
  EXPECT_EQ(platform::DebugLogLines(), std::vector<std::string>{});
  for (ULONG& reserved : rig.device.m_VideoSlots[0].Reserved) reserved = 0;
}

TEST(SinglePinStates, AnOutputTheFamilyRefusesEndsTheAcquireWithNothingTaken) {
  struct Case {
    const char* name;
    LONG width, height;
    ULONG compression;
    USHORT bitCount;
    NTSTATUS status;
  };
  const Case cases[] = {
      {"RGB at 16 bits", 1920, 1080, 0, 16, STATUS_INVALID_PARAMETER},
      {"wider than the family renders", 2560, 1440, 0, 32, STATUS_INSUFFICIENT_RESOURCES},
      {"RGB32 1920 x 1080: taken", 1920, 1080, 0, 32, STATUS_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Pin* pin = rig.AddPin(0, MakeConnection(c.width, c.height, c.compression, c.bitCount));
    ASSERT_NE(pin, nullptr);
    const size_t before = OutstandingBlocks();
    EXPECT_EQ(rig.Step(0, KSSTATE_ACQUIRE), c.status);
    if (c.status == STATUS_SUCCESS) {
      EXPECT_NE(pin->m_pFrameBuffer, nullptr);
      EXPECT_NE(pin->m_pCanvas, nullptr);
      EXPECT_GT(OutstandingBlocks(), before);
      continue;
    }
    EXPECT_EQ(pin->m_nState, KSSTATE_STOP);
    EXPECT_EQ(pin->m_pFrameBuffer, nullptr);
    EXPECT_EQ(pin->m_pCanvas, nullptr);
    EXPECT_EQ(pin->VideoInfoIndex, static_cast<LONG>(single_pin::kNoSlot));
    EXPECT_EQ(rig.filter->Active, static_cast<LONG>(single_pin::kNoSlot));
    for (ULONG slot = 0; slot < single_pin::kNoSlot; ++slot) {
      EXPECT_EQ(rig.device.m_VideoSlots[0].Allocated[slot], 0u) << slot;
      EXPECT_EQ(rig.device.m_VideoSlots[0].Reserved[slot], 0u) << slot;
    }
    EXPECT_EQ(OutstandingBlocks(), before) << platform::DescribePool(platform::OutstandingPool());
  }
}

}  // namespace
