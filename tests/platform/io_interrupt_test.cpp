// Interrupts: level-sensitive and latched lines, device IRQL, shared-line counters, and disconnection.
#include <gtest/gtest.h>

#include <ntddk.h>

#include <atomic>
#include <deque>
#include <memory>

#include "platform/kernel/fault_knobs.h"
#include "platform/kernel/interrupt_lines.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/pool.h"
#include "tests/support/wait_until.h"
#include "tests/platform/test_board.h"

namespace {

using test_support::WaitUntil;
using platform_test::TestBoard;

// What a function driver keeps for one board: its registers and its connected interrupt.
struct Device {
  TestBoard* board;
  platform::DeviceNode* node;
  volatile ULONG* registers = nullptr;
  PKINTERRUPT interrupt = nullptr;
  std::atomic<int> calls{0};
  std::atomic<KIRQL> irql{PASSIVE_LEVEL};
  bool clearOneBitPerCall = true;  // else the routine declines without touching the board
};

BOOLEAN ServiceRoutine(PKINTERRUPT, PVOID context) {
  auto* device = static_cast<Device*>(context);
  ++device->calls;
  device->irql = KeGetCurrentIrql();
  ULONG cause = READ_REGISTER_ULONG(device->registers + TestBoard::kCause / 4);
  if (cause == 0 || !device->clearOneBitPerCall) return FALSE;
  WRITE_REGISTER_ULONG(device->registers + TestBoard::kCause / 4, cause & (~cause + 1));
  return TRUE;
}

class Interrupts : public ::testing::Test {
 protected:
  // Boards outlive the machine they are plugged into.
  TestBoard& NewBoard(TestBoard::Options options) { return boards_.emplace_back(options); }
  std::unique_ptr<Device> Attach(TestBoard& board) {
    auto device = std::make_unique<Device>();
    device->board = &board;
    device->node = machine_.Plug(board);
    platform::PciResources r = board.Resources();
    PHYSICAL_ADDRESS bar;
    bar.QuadPart = static_cast<LONGLONG>(r.barAddress);
    device->registers = static_cast<volatile ULONG*>(MmMapIoSpace(bar, r.barLength, MmNonCached));
    return device;
  }
  NTSTATUS Connect(Device& device) {
    platform::PciResources r = device.board->Resources();
    platform::PoolOwnerScope charge(device.node);
    return IoConnectInterrupt(&device.interrupt, ServiceRoutine, &device, nullptr,
                              platform::SystemVectorOfLine(r.interruptVector), 5, 5,
                              r.interruptLatched ? Latched : LevelSensitive, r.interruptShared, 1, FALSE);
  }
  void Detach(Device& device) {
    if (device.interrupt != nullptr) IoDisconnectInterrupt(device.interrupt);
    MmUnmapIoSpace(const_cast<ULONG*>(device.registers), device.board->Resources().barLength);
  }

  std::deque<TestBoard> boards_;
  platform::Machine machine_{platform_test::BareDriverEntry};
};

TEST_F(Interrupts, LevelSensitiveLineIsServicedUntilTheCauseIsCleared) {
  TestBoard& board = NewBoard({});
  auto device = Attach(board);
  ASSERT_EQ(Connect(*device), STATUS_SUCCESS);
  board.Raise(0b1011);
  ASSERT_TRUE(WaitUntil([&] { return board.Cause() == 0; }));
  Detach(*device);
  EXPECT_EQ(device->calls, 3);  // one bit cleared per call, then the line is quiet
  EXPECT_EQ(device->irql, 5);
  platform::InterruptCounters counters = platform::InterruptCountersOf(device->node);
  EXPECT_EQ(counters.isrCalls, 3u);
  EXPECT_EQ(counters.declinedWhileAsserted, 0u);
}

TEST_F(Interrupts, LatchedLineCallsOncePerEdgeEvenIfTheCauseStays) {
  TestBoard& board = NewBoard({.latched = true});
  auto device = Attach(board);
  device->clearOneBitPerCall = false;
  ASSERT_EQ(Connect(*device), STATUS_SUCCESS);
  board.Raise(1);
  ASSERT_TRUE(WaitUntil([&] { return device->calls == 1; }));
  board.Raise(2);
  ASSERT_TRUE(WaitUntil([&] { return device->calls == 2; }));
  Detach(*device);
  EXPECT_EQ(device->calls, 2);
}

TEST_F(Interrupts, AssertedLineIsServicedAsSoonAsItIsConnectedAndNeverAfterDisconnect) {
  TestBoard& board = NewBoard({});
  auto device = Attach(board);
  board.Raise(1);  // nobody listens yet
  ASSERT_EQ(Connect(*device), STATUS_SUCCESS);
  ASSERT_TRUE(WaitUntil([&] { return board.Cause() == 0; }));
  IoDisconnectInterrupt(device->interrupt);
  device->interrupt = nullptr;
  board.Raise(1);
  Detach(*device);
  EXPECT_EQ(device->calls, 1);
  EXPECT_EQ(board.Cause(), 1u);
}

struct Lingering {
  std::atomic<bool> inside{false};
  std::atomic<bool> disconnecting{false};
};

BOOLEAN LingeringRoutine(PKINTERRUPT, PVOID context) {
  auto* lingering = static_cast<Lingering*>(context);
  lingering->inside = true;
  while (!lingering->disconnecting) {
  }
  KeStallExecutionProcessor(20000);
  lingering->inside = false;
  return FALSE;
}

TEST_F(Interrupts, DisconnectWaitsForARoutineThatIsRunning) {
  TestBoard& board = NewBoard({});
  platform::DeviceNode* node = machine_.Plug(board);
  Lingering lingering;
  PKINTERRUPT interrupt = nullptr;
  {
    platform::PoolOwnerScope charge(node);
    ASSERT_EQ(IoConnectInterrupt(&interrupt, LingeringRoutine, &lingering, nullptr,
                                 platform::SystemVectorOfLine(board.Resources().interruptVector), 5, 5,
                                 LevelSensitive, FALSE, 1, FALSE),
              STATUS_SUCCESS);
  }
  board.Raise(1);
  ASSERT_TRUE(WaitUntil([&] { return lingering.inside.load(); }));
  lingering.disconnecting = true;
  IoDisconnectInterrupt(interrupt);
  EXPECT_FALSE(lingering.inside);
  EXPECT_GE(platform::InterruptCountersOf(node).declinedWhileAsserted, 1u);
}

TEST_F(Interrupts, SharedLineCountsOnlyDeclinesOfTheDeviceAskingForService) {
  TestBoard& quiet = NewBoard({.shared = true, .barAddress = 0xE0000000});
  TestBoard& busy = NewBoard({.shared = true, .barAddress = 0xE0100000});
  auto first = Attach(quiet);
  auto second = Attach(busy);
  ASSERT_EQ(Connect(*first), STATUS_SUCCESS);
  ASSERT_EQ(Connect(*second), STATUS_SUCCESS);
  busy.Raise(0b11);
  ASSERT_TRUE(WaitUntil([&] { return busy.Cause() == 0; }));
  EXPECT_EQ(platform::InterruptCountersOf(first->node).declinedWhileAsserted, 0u);  // not its board
  EXPECT_EQ(platform::InterruptCountersOf(second->node).declinedWhileAsserted, 0u);

  // A routine that declines its own asserted board is a storm in the making: every decline is counted.
  second->clearOneBitPerCall = false;
  busy.Raise(1);
  ASSERT_TRUE(WaitUntil([&] { return platform::InterruptCountersOf(second->node).declinedWhileAsserted >= 3; }));
  second->clearOneBitPerCall = true;
  ASSERT_TRUE(WaitUntil([&] { return busy.Cause() == 0; }));
  Detach(*first);
  Detach(*second);
}

TEST_F(Interrupts, ConnectionsThatCannotShareAreRefusedAndTheFaultKnobFailsOne) {
  TestBoard& board = NewBoard({});
  auto device = Attach(board);
  platform::FailNextInterruptConnect();
  EXPECT_EQ(Connect(*device), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(device->interrupt, nullptr);
  ASSERT_EQ(Connect(*device), STATUS_SUCCESS);
  Device other{&board, device->node};
  EXPECT_EQ(Connect(other), STATUS_INVALID_PARAMETER);  // the first connection is exclusive
  PKINTERRUPT unused = nullptr;
  EXPECT_EQ(IoConnectInterrupt(&unused, ServiceRoutine, &other, nullptr, 0x7FF, 5, 5, LevelSensitive, FALSE, 1, FALSE),
            STATUS_INVALID_PARAMETER);  // no board has that vector
  Detach(*device);
}

BOOLEAN ReportIrql(PVOID context) {
  *static_cast<KIRQL*>(context) = KeGetCurrentIrql();
  return TRUE;
}

TEST_F(Interrupts, SynchronizeExecutionRunsAtTheInterruptsIrql) {
  TestBoard& board = NewBoard({});
  auto device = Attach(board);
  ASSERT_EQ(Connect(*device), STATUS_SUCCESS);
  KIRQL seen = PASSIVE_LEVEL;
  EXPECT_TRUE(KeSynchronizeExecution(device->interrupt, ReportIrql, &seen));
  EXPECT_EQ(seen, 5);
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
  Detach(*device);
}

TEST(InterruptDeathTest, DeviceRemovedWithItsInterruptConnectedStopsTheMachine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TestBoard board({});
        platform::Machine machine(platform_test::BareDriverEntry);
        platform::DeviceNode* node = machine.Plug(board);
        PKINTERRUPT interrupt;
        {
          platform::PoolOwnerScope charge(node);
          IoConnectInterrupt(&interrupt, LingeringRoutine, nullptr, nullptr,
                             platform::SystemVectorOfLine(board.Resources().interruptVector), 5, 5, LevelSensitive,
                             FALSE, 1, FALSE);
        }
        machine.Remove(node);
      },
      "an interrupt of the device is still connected after Remove");
  EXPECT_DEATH(
      {
        KIRQL old;
        KeRaiseIrql(DISPATCH_LEVEL, &old);
        IoDisconnectInterrupt(nullptr);
      },
      "STOP 0x0000000A.*IoDisconnectInterrupt");
}

}  // namespace
