// Mapped BARs: register accesses reach the board at their offset; stray accesses and wrong unmaps are stopped.
#include <gtest/gtest.h>

#include <ntddk.h>

#include "platform/kernel/fault_knobs.h"
#include "platform/kernel/pnp_manager.h"
#include "tests/platform/test_board.h"

namespace {

using platform_test::TestBoard;

PHYSICAL_ADDRESS Physical(uint64_t address) {
  PHYSICAL_ADDRESS physical;
  physical.QuadPart = static_cast<LONGLONG>(address);
  return physical;
}

class IoSpace : public ::testing::Test {
 protected:
  TestBoard board_{{.barAddress = 0xE0000000}};
  platform::Machine machine_{platform_test::BareDriverEntry};
  platform::DeviceNode* node_ = machine_.Plug(board_);
};

TEST_F(IoSpace, RegisterAccessesReachTheBoardAtTheirBarOffset) {
  // A window that starts inside the BAR: offsets are counted from the BAR, not from the window.
  auto* window = static_cast<volatile ULONG*>(MmMapIoSpace(Physical(0xE0001000), 0x100, MmNonCached));
  ASSERT_NE(window, nullptr);
  WRITE_REGISTER_ULONG(window + 4, 0xCAFEF00D);
  EXPECT_EQ(READ_REGISTER_ULONG(window + 4), 0xCAFEF00Du);
  EXPECT_EQ(board_.ReadRegister(0x1010), 0xCAFEF00Du);
  EXPECT_EQ(board_.Reads().front(), 0x1010u);
  MmUnmapIoSpace(const_cast<ULONG*>(window), 0x100);
}

TEST_F(IoSpace, OnlyAPluggedBoardsBarCanBeMapped) {
  EXPECT_EQ(MmMapIoSpace(Physical(0xD0000000), 0x100, MmNonCached), nullptr);     // nobody's BAR
  EXPECT_EQ(MmMapIoSpace(Physical(0xE000FF00), 0x200, MmNonCached), nullptr);     // runs past the BAR's end
  platform::FailNextIoSpaceMapping();
  EXPECT_EQ(MmMapIoSpace(Physical(0xE0000000), 0x10000, MmNonCached), nullptr);
  PVOID whole = MmMapIoSpace(Physical(0xE0000000), 0x10000, MmNonCached);
  ASSERT_NE(whole, nullptr);
  MmUnmapIoSpace(whole, 0x10000);
  machine_.Remove(node_);
  EXPECT_EQ(MmMapIoSpace(Physical(0xE0000000), 0x10000, MmNonCached), nullptr);  // a removed device's resources
}

TEST(IoSpaceDeathTest, AccessesOutsideALiveMappingAndWrongUnmapsStopTheMachine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TestBoard board({.barAddress = 0xE0000000});
  platform::Machine machine(platform_test::BareDriverEntry);
  platform::DeviceNode* node = machine.Plug(board);
  EXPECT_DEATH(
      {
        auto* window = static_cast<volatile ULONG*>(MmMapIoSpace(Physical(0xE0000000), 0x100, MmNonCached));
        MmUnmapIoSpace(const_cast<ULONG*>(window), 0x100);
        READ_REGISTER_ULONG(window);
      },
      "READ_REGISTER_ULONG: the address is not inside a mapped register window");
  EXPECT_DEATH(
      {
        auto* window = static_cast<volatile ULONG*>(MmMapIoSpace(Physical(0xE0000000), 0x100, MmNonCached));
        WRITE_REGISTER_ULONG(window + 0x40, 1);  // just past the mapped bytes
      },
      "WRITE_REGISTER_ULONG: the address is not inside a mapped register window");
  EXPECT_DEATH(
      {
        auto* bytes = static_cast<volatile UCHAR*>(MmMapIoSpace(Physical(0xE0000000), 0x100, MmNonCached));
        READ_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(bytes + 2));
      },
      "unaligned 32-bit register access");
  EXPECT_DEATH(
      {
        PVOID window = MmMapIoSpace(Physical(0xE0000000), 0x100, MmNonCached);
        MmUnmapIoSpace(window, 0x80);
      },
      "STOP 0x000000C4.*the length differs");
  EXPECT_DEATH(
      {
        ULONG notMapped = 0;
        MmUnmapIoSpace(&notMapped, 4);
      },
      "STOP 0x000000C4.*not a mapping from MmMapIoSpace");
  EXPECT_DEATH(
      {
        MmMapIoSpace(Physical(0xE0000000), 0x100, MmNonCached);
        machine.Remove(node);
      },
      "the device's registers are still mapped after Remove");
}

}  // namespace
