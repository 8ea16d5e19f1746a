// The PnP manager and the class driver: callback order, the Started flag, resources, power, and the leak checks.
#include <gtest/gtest.h>

#include <ntddk.h>
#include <ks.h>

#include "platform/kernel/pnp_manager.h"
#include "sim/board.h"
#include "tests/platform/test_board.h"
#include "tests/support/recording_dispatch.h"

namespace {

using testing_support::Recorded;

const KSDEVICE_DESCRIPTOR kDescriptor = {.Dispatch = &testing_support::kRecordingDispatch,
                                         .Version = KSDEVICE_DESCRIPTOR_VERSION};

NTSTATUS RecordingDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path) {
  return KsInitializeDriver(driver, path, &kDescriptor);
}

class PnpMachine : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::ResetRecorded(); }
  sim::Board board_{sim::PciIdentity{0x1E7B, 0x1106, 0, 1}};
};

TEST_F(PnpMachine, DeliversTheLifeCycleInPnpOrder) {
  platform::Machine machine(RecordingDriverEntry);
  platform::DeviceNode* node = machine.Plug(board_);
  ASSERT_EQ(machine.AddStatus(node), STATUS_SUCCESS);
  PKSDEVICE device = machine.KsDeviceOf(node);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->PhysicalDeviceObject, machine.PhysicalDeviceOf(node));
  EXPECT_EQ(*static_cast<PVOID*>(device->FunctionalDeviceObject->DeviceExtension) != nullptr, true);

  ASSERT_EQ(machine.Start(node), STATUS_SUCCESS);
  EXPECT_FALSE(Recorded().startedDuringStart);
  EXPECT_TRUE(device->Started);
  EXPECT_EQ(machine.QueryRemove(node), STATUS_SUCCESS);
  machine.SetPower(node, PowerDeviceD3);
  machine.SetPower(node, PowerDeviceD0);
  EXPECT_EQ(machine.Stop(node), STATUS_SUCCESS);
  EXPECT_FALSE(device->Started);
  ASSERT_EQ(machine.Start(node), STATUS_SUCCESS);
  machine.SurpriseRemove(node);
  machine.Remove(node);
  EXPECT_EQ(machine.KsDeviceOf(node), nullptr);
  EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"Add", "Start", "QueryRemove", "SetPower 4<-1", "SetPower 1<-4",
                                                        "Stop", "Start", "SurpriseRemoval", "Stop", "Remove"}));
}

// A remove reaches the minidriver's Stop first whenever Stop has not run since the last successful Start, and never
// a second time.
TEST_F(PnpMachine, RemoveStopsTheMinidriverOnceIfItWasNotStopped) {
  using Steps = void (*)(platform::Machine&, platform::DeviceNode*);
  struct Case {
    const char* name;
    Steps before;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"started", [](platform::Machine& m, platform::DeviceNode* n) { m.Start(n); }, {"Add", "Start", "Stop", "Remove"}},
      {"stopped",
       [](platform::Machine& m, platform::DeviceNode* n) {
         m.Start(n);
         m.Stop(n);
       },
       {"Add", "Start", "Stop", "Remove"}},
      {"surprise-removed",
       [](platform::Machine& m, platform::DeviceNode* n) {
         m.Start(n);
         m.SurpriseRemove(n);
       },
       {"Add", "Start", "SurpriseRemoval", "Stop", "Remove"}},
      {"started again after a stop",
       [](platform::Machine& m, platform::DeviceNode* n) {
         m.Start(n);
         m.Stop(n);
         m.Start(n);
       },
       {"Add", "Start", "Stop", "Start", "Stop", "Remove"}},
      {"never started", [](platform::Machine&, platform::DeviceNode*) {}, {"Add", "Remove"}},
  };
  for (const Case& c : cases) {
    testing_support::ResetRecorded();
    platform::Machine machine(RecordingDriverEntry);
    platform::DeviceNode* node = machine.Plug(board_);
    c.before(machine, node);
    machine.Remove(node);
    EXPECT_EQ(Recorded().calls, c.calls) << c.name;
  }
}

TEST_F(PnpMachine, StartReceivesTranslatedAndRawResourcesInTheBoardsOrder) {
  board_.resources().interruptListedFirst = false;
  board_.resources().interruptLatched = true;
  platform::Machine machine(RecordingDriverEntry);
  platform::DeviceNode* node = machine.Plug(board_);
  ASSERT_EQ(machine.Start(node), STATUS_SUCCESS);
  const CM_PARTIAL_RESOURCE_LIST& translated = Recorded().translated->List[0].PartialResourceList;
  const CM_PARTIAL_RESOURCE_LIST& raw = Recorded().untranslated->List[0].PartialResourceList;
  ASSERT_EQ(translated.Count, 2u);
  EXPECT_EQ(translated.PartialDescriptors[0].Type, CmResourceTypeMemory);
  EXPECT_EQ(translated.PartialDescriptors[0].u.Memory.Start.QuadPart, static_cast<LONGLONG>(board_.Resources().barAddress));
  EXPECT_EQ(translated.PartialDescriptors[0].u.Memory.Length, board_.Resources().barLength);
  EXPECT_EQ(translated.PartialDescriptors[1].Type, CmResourceTypeInterrupt);
  EXPECT_EQ(translated.PartialDescriptors[1].Flags, CM_RESOURCE_INTERRUPT_LATCHED);
  EXPECT_NE(translated.PartialDescriptors[1].u.Interrupt.Vector, raw.PartialDescriptors[1].u.Interrupt.Vector);
}

TEST_F(PnpMachine, FailedStartIsFollowedByRemove) {
  Recorded().startStatus = STATUS_DEVICE_CONFIGURATION_ERROR;
  platform::Machine machine(RecordingDriverEntry);
  platform::DeviceNode* node = machine.Plug(board_);
  EXPECT_EQ(machine.Start(node), STATUS_DEVICE_CONFIGURATION_ERROR);
  EXPECT_FALSE(machine.IsPresent(node));
  EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"Add", "Start", "Remove"}));
}

TEST_F(PnpMachine, FailedAddLeavesNoDeviceAndNoStart) {
  Recorded().addStatus = STATUS_NO_SUCH_DEVICE;
  platform::Machine machine(RecordingDriverEntry);
  platform::DeviceNode* node = machine.Plug(board_);
  EXPECT_EQ(machine.AddStatus(node), STATUS_NO_SUCH_DEVICE);
  EXPECT_EQ(machine.KsDeviceOf(node), nullptr);
  EXPECT_EQ(machine.Start(node), STATUS_NO_SUCH_DEVICE);
  EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"Add"}));
}

TEST_F(PnpMachine, BagItemsAreFreedWithTheDevice) {
  platform::Machine machine(RecordingDriverEntry);
  platform::DeviceNode* node = machine.Plug(board_);
  PKSDEVICE device = machine.KsDeviceOf(node);
  void* item = ExAllocatePoolWithTag(NonPagedPoolNx, 16, 'maeT');
  KsAcquireDevice(device);
  ASSERT_EQ(KsAddItemToObjectBag(device->Bag, item, nullptr), STATUS_SUCCESS);
  KsReleaseDevice(device);
  machine.Remove(node);  // would stop the run if the item were still held
}

TEST_F(PnpMachine, DeathOnLeakAtRemoveAndOnUnlockedBagEdits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Recorded().poolTagToLeakInAdd = 'kaeL';
        platform::Machine machine(RecordingDriverEntry);
        machine.Remove(machine.Plug(board_));
      },
      "still held after Remove: tag 'Leak' 32 bytes");
  EXPECT_DEATH(
      {
        platform::Machine machine(RecordingDriverEntry);
        PKSDEVICE device = machine.KsDeviceOf(machine.Plug(board_));
        KsAddItemToObjectBag(device->Bag, nullptr, nullptr);
      },
      "mutex must be held");
  EXPECT_DEATH(
      {
        platform::Machine machine(RecordingDriverEntry);
        PKSDEVICE device = machine.KsDeviceOf(machine.Plug(board_));
        KsAcquireDevice(device);
        KsAcquireDevice(device);
      },
      "not recursive");
}

// A minidriver with no Remove callback holds its board's resources from Start to Stop; removing it without a stop
// first must still give them back, or the remove's leak check stops the run.
void* g_heldSinceStart = nullptr;

NTSTATUS TakeAtStart(PKSDEVICE, PIRP, PCM_RESOURCE_LIST, PCM_RESOURCE_LIST) {
  g_heldSinceStart = ExAllocatePoolWithTag(NonPagedPoolNx, 64, 'dleH');
  return g_heldSinceStart != nullptr ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
}

void GiveBackAtStop(PKSDEVICE, PIRP) {
  ExFreePoolWithTag(g_heldSinceStart, 'dleH');
  g_heldSinceStart = nullptr;
}

const KSDEVICE_DISPATCH kStopOnlyDispatch = {.Start = TakeAtStart, .Stop = GiveBackAtStop};
const KSDEVICE_DESCRIPTOR kStopOnlyDescriptor = {.Dispatch = &kStopOnlyDispatch, .Version = KSDEVICE_DESCRIPTOR_VERSION};

NTSTATUS StopOnlyDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path) {
  return KsInitializeDriver(driver, path, &kStopOnlyDescriptor);
}

TEST_F(PnpMachine, RemoveReleasesAMinidriverWithoutARemoveCallback) {
  for (bool surprise : {false, true}) {
    platform::Machine machine(StopOnlyDriverEntry);
    platform::DeviceNode* node = machine.Plug(board_);
    ASSERT_EQ(machine.Start(node), STATUS_SUCCESS);
    if (surprise) machine.SurpriseRemove(node);
    machine.Remove(node);  // would stop the run if the block taken at Start were still held
    EXPECT_EQ(g_heldSinceStart, nullptr) << (surprise ? "after a surprise removal" : "while started");
  }
}

// Device power IRPs pass the minidriver and reach the bus: powering down after the minidriver saw it, powering up
// before, so that the minidriver always finds its board powered.
platform_test::TestBoard* g_poweredBoard = nullptr;
std::vector<std::string> g_powerCalls;

void RecordBoardPower(PKSDEVICE, PIRP, DEVICE_POWER_STATE to, DEVICE_POWER_STATE from) {
  g_powerCalls.push_back(std::to_string(from) + "->" + std::to_string(to) + " with the board in " +
                         std::to_string(g_poweredBoard->PowerState()));
}

const KSDEVICE_DISPATCH kPowerDispatch = {.SetPower = RecordBoardPower};
const KSDEVICE_DESCRIPTOR kPowerDescriptor = {.Dispatch = &kPowerDispatch, .Version = KSDEVICE_DESCRIPTOR_VERSION};

NTSTATUS PowerDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path) {
  return KsInitializeDriver(driver, path, &kPowerDescriptor);
}

TEST(PowerIrp, ReachesTheBoardWhileTheMinidriverCanStillUseIt) {
  platform_test::TestBoard board({});
  g_poweredBoard = &board;
  g_powerCalls.clear();
  platform::Machine machine(PowerDriverEntry);
  platform::DeviceNode* node = machine.Plug(board);
  machine.SetPower(node, PowerDeviceD3);
  EXPECT_EQ(board.PowerState(), PowerDeviceD3);
  machine.SetPower(node, PowerDeviceD0);
  EXPECT_EQ(board.PowerState(), PowerDeviceD0);
  EXPECT_EQ(g_powerCalls, (std::vector<std::string>{"1->4 with the board in 1", "4->1 with the board in 1"}));
}

}  // namespace
