// Forwarding of every device callback to the bound family, and the cases where nothing is bound.
#include <gtest/gtest.h>

#include <ntddk.h>
#include <ks.h>

#include "driver/common/pool_tag.h"
#include "driver/dispatch/board_binding.h"
#include "driver/dispatch/board_dispatch.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/pool.h"
#include "sim/board.h"
#include "tests/support/recording_dispatch.h"

namespace {

using testing_support::Recorded;

// The dispatcher's own callbacks, with Add binding every device to the recording family.
NTSTATUS BindToRecorder(PKSDEVICE device) { return dispatch::BindDeviceToFamily(device, &testing_support::kRecordingDispatch); }

const KSDEVICE_DISPATCH kForwarding = {
    .Add = BindToRecorder,
    .Start = dispatch::DispatchStart,
    .Stop = dispatch::DispatchStop,
    .QueryRemove = dispatch::DispatchQueryRemove,
    .Remove = dispatch::DispatchRemove,
    .SurpriseRemoval = dispatch::DispatchSurpriseRemoval,
    .SetPower = dispatch::DispatchSetPower,
};
const KSDEVICE_DESCRIPTOR kDescriptor = {.Dispatch = &kForwarding, .Version = KSDEVICE_DESCRIPTOR_VERSION};

NTSTATUS ForwardingDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path) {
  dispatch::InitializeBoardBindings();
  return KsInitializeDriver(driver, path, &kDescriptor);
}

class Forwarding : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::ResetRecorded(); }
};

TEST_F(Forwarding, EveryCallbackReachesTheBoundFamilyWithItsArguments) {
  sim::Board first(sim::FirstIdentityOfFamily(1));
  sim::Board second(sim::FirstIdentityOfFamily(1));
  platform::Machine machine(ForwardingDriverEntry);
  platform::DeviceNode* a = machine.Plug(first);
  platform::DeviceNode* b = machine.Plug(second);
  Recorded().queryRemoveStatus = STATUS_ACCESS_DENIED;

  ASSERT_EQ(machine.Start(a), STATUS_SUCCESS);
  EXPECT_EQ(machine.QueryRemove(a), STATUS_ACCESS_DENIED);
  machine.SetPower(a, PowerDeviceD3);
  machine.SetPower(a, PowerDeviceD0);
  machine.Stop(a);
  machine.SurpriseRemove(b);
  machine.Remove(b);
  machine.Remove(a);

  EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"Add", "Add", "Start", "QueryRemove", "SetPower 4<-1",
                                                        "SetPower 1<-4", "Stop", "SurpriseRemoval", "Remove", "Remove"}));
  // Each call reached the family with the device it was made for.
  PKSDEVICE devA = Recorded().devices[0];
  PKSDEVICE devB = Recorded().devices[1];
  EXPECT_NE(devA, devB);
  EXPECT_EQ(Recorded().devices[2], devA);
  EXPECT_EQ(Recorded().devices[7], devB);
  EXPECT_EQ(Recorded().devices[9], devA);
  EXPECT_NE(Recorded().translated, nullptr);
}

TEST_F(Forwarding, AFailedFamilyAddTakesTheBindingBackOutOfTheBag) {
  Recorded().addStatus = STATUS_DEVICE_CONFIGURATION_ERROR;
  sim::Board board(sim::FirstIdentityOfFamily(1));
  platform::Machine machine(ForwardingDriverEntry);
  platform::DeviceNode* node = machine.Plug(board);
  EXPECT_EQ(machine.AddStatus(node), STATUS_DEVICE_CONFIGURATION_ERROR);
  EXPECT_TRUE(platform::OutstandingPool().empty());
}

TEST_F(Forwarding, CallbacksForADeviceThatWasNeverBound) {
  platform::Machine machine(ForwardingDriverEntry);
  KSDEVICE stranger{};
  EXPECT_EQ(dispatch::DispatchStart(&stranger, nullptr, nullptr, nullptr), STATUS_NO_SUCH_DEVICE);
  EXPECT_EQ(dispatch::DispatchQueryRemove(&stranger, nullptr), STATUS_SUCCESS);
  dispatch::DispatchStop(&stranger, nullptr);
  dispatch::DispatchRemove(&stranger, nullptr);
  dispatch::DispatchSurpriseRemoval(&stranger, nullptr);
  dispatch::DispatchSetPower(&stranger, nullptr, PowerDeviceD3, PowerDeviceD0);
  EXPECT_TRUE(Recorded().calls.empty());
}

// A family with nothing but Add and Start: the dispatcher answers the rest itself.
const KSDEVICE_DISPATCH kAddAndStartOnly = {.Add = testing_support::kRecordingDispatch.Add,
                                            .Start = testing_support::kRecordingDispatch.Start};
NTSTATUS BindToMinimal(PKSDEVICE device) { return dispatch::BindDeviceToFamily(device, &kAddAndStartOnly); }
const KSDEVICE_DISPATCH kForwardingToMinimal = {
    .Add = BindToMinimal,
    .Start = dispatch::DispatchStart,
    .Stop = dispatch::DispatchStop,
    .QueryRemove = dispatch::DispatchQueryRemove,
    .Remove = dispatch::DispatchRemove,
    .SurpriseRemoval = dispatch::DispatchSurpriseRemoval,
    .SetPower = dispatch::DispatchSetPower,
};
const KSDEVICE_DESCRIPTOR kMinimalDescriptor = {.Dispatch = &kForwardingToMinimal, .Version = KSDEVICE_DESCRIPTOR_VERSION};

NTSTATUS MinimalDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path) {
  dispatch::InitializeBoardBindings();
  return KsInitializeDriver(driver, path, &kMinimalDescriptor);
}

TEST_F(Forwarding, EntriesAFamilyLeavesEmptyAreAnsweredByTheDispatcher) {
  Recorded().queryRemoveStatus = STATUS_ACCESS_DENIED;  // would show if QueryRemove reached the recorder
  sim::Board board(sim::FirstIdentityOfFamily(1));
  platform::Machine machine(MinimalDriverEntry);
  platform::DeviceNode* node = machine.Plug(board);
  ASSERT_EQ(machine.Start(node), STATUS_SUCCESS);
  EXPECT_EQ(machine.QueryRemove(node), STATUS_SUCCESS);
  machine.SetPower(node, PowerDeviceD3);
  machine.Stop(node);
  machine.SurpriseRemove(node);
  machine.Remove(node);
  EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"Add", "Start"}));
}

}  // namespace
