// The control device interface of a family-9 board: registered under the board's physical device and enabled at
// every start, disabled with its link name released at every stop, and again at the next start; a registration that
// fails is logged and the board captures all the same; a context freed with the interface still enabled releases it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/debug_log.h"
#include "platform/kernel/device_interface.h"
#include "platform/kernel/device_interface_bridge.h"
#include "platform/kernel/pool.h"
#include "tests/family9/family9_fixture.h"
#include "tests/support/second_generation_life_cycle.h"
#include "tests/support/wait_until.h"

namespace {

using family9_testing::ConfigWith;
using family9_testing::Family9Board;
using family9_testing::Input;
using family9_testing::SlotClient;
using test_support::WaitUntil;
namespace rig = second_generation_testing;

constexpr uint32_t kLinkTag = 'kniL';  // the pool tag of the link names IoRegisterDeviceInterface hands out

// The control interfaces registered for the board's device instance (boards of earlier tests keep theirs, gone).
std::vector<platform::InterfaceRecord> ControlInterfaces(Family9Board& machine) {
  const uint32_t devInst = platform::DevInstOf(machine.Machine().PhysicalDeviceOf(machine.Node()));
  platform::GuidBytes category;
  std::memcpy(category.bytes, &family9::kControlInterfaceClass, sizeof category.bytes);
  std::vector<platform::InterfaceRecord> records = platform::InterfacesOfCategory(category);
  std::erase_if(records, [&](const platform::InterfaceRecord& record) { return record.devInst != devInst; });
  return records;
}

size_t EnabledControlInterfaces(Family9Board& machine) {
  size_t enabled = 0;
  for (const platform::InterfaceRecord& record : ControlInterfaces(machine)) enabled += record.enabled ? 1 : 0;
  return enabled;
}

size_t LinkNamesHeld() {
  size_t held = 0;
  for (const platform::PoolBlock& block : platform::OutstandingPool()) held += block.tag == kLinkTag ? 1 : 0;
  return held;
}

std::u16string TextOf(const UNICODE_STRING& string) {
  const auto* chars = reinterpret_cast<const char16_t*>(string.Buffer);
  return std::u16string(chars, chars + string.Length / sizeof(WCHAR));
}

// The interface's state as a driver would change it: enabling an enabled one answers STATUS_OBJECT_NAME_EXISTS,
// disabling a disabled one STATUS_OBJECT_NAME_NOT_FOUND; neither changes it.
NTSTATUS SetState(std::u16string link, BOOLEAN enable) {
  UNICODE_STRING name;
  name.Buffer = reinterpret_cast<PWSTR>(link.data());
  name.Length = static_cast<USHORT>(link.size() * sizeof(WCHAR));
  name.MaximumLength = name.Length;
  return IoSetDeviceInterfaceState(&name, enable);
}

// The lines in `wanted` appear in the log in that order, each trimmed of its line end.
void ExpectLinesInOrder(const std::vector<std::string>& wanted) {
  std::vector<std::string> lines = rig::DriverLifeCycleLines();
  size_t next = 0;
  for (const std::string& line : lines)
    if (next < wanted.size() && line == wanted[next]) ++next;
  EXPECT_EQ(next, wanted.size()) << "missing or out of order: " << (next < wanted.size() ? wanted[next] : "");
}

TEST(ControlInterface, EachStartEnablesItAndEachStopDisablesItAndReleasesItsLinkName) {
  Family9Board machine;
  family9::Device* device = machine.Device();
  EXPECT_EQ(ControlInterfaces(machine).size(), 0u) << "nothing registered at Add";
  std::u16string firstLink;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    platform::ClearDebugLog();
    ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
    ExpectLinesInOrder({"[VYX]Version:6.2", "[ZR]GetHardWare HW_VER=123 YUV=0-V[0]", "[ZR]1 CTL PCIE-X4(5Gbs)"});
    EXPECT_TRUE(platform::DebugLogLinesWith("[VYX_CTRL]").empty());
    EXPECT_EQ(device->m_bControlRegistered, 1);
    EXPECT_EQ(device->m_bControlEnabled, 1);
    const std::u16string link = TextOf(device->m_ControlLink);
    EXPECT_TRUE(link.ends_with(u"#{7cff7e2d-8f6b-4f6a-ae6a-2a0a0a710001}\\vyxctrl"));
    if (round == 0) firstLink = link;
    EXPECT_EQ(link, firstLink) << "one interface, registered again at each start";
    const std::vector<platform::InterfaceRecord> records = ControlInterfaces(machine);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].symbolicLink, link);
    EXPECT_TRUE(records[0].enabled);
    PDEVICE_OBJECT physical = nullptr;
    std::u16string reference;
    ASSERT_TRUE(platform::ResolveDeviceInterface(link, &physical, &reference));
    EXPECT_EQ(physical, machine.Machine().PhysicalDeviceOf(machine.Node()));
    EXPECT_EQ(reference, u"VyxCtrl");
    EXPECT_EQ(SetState(link, TRUE), STATUS_OBJECT_NAME_EXISTS) << "enabled by the start";
    EXPECT_EQ(LinkNamesHeld(), 1u);

    platform::ClearDebugLog();
    ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);
    ExpectLinesInOrder({"[ZR]::PnpStop", "nomal exit ==0", "[ZR]::Stop Card Exit[0]"});
    EXPECT_EQ(device->m_bControlRegistered, 0);
    EXPECT_EQ(device->m_bControlEnabled, 0);
    EXPECT_EQ(device->m_ControlLink.Buffer, nullptr);
    EXPECT_EQ(device->m_ControlLink.Length, 0);
    EXPECT_EQ(EnabledControlInterfaces(machine), 0u);
    EXPECT_EQ(SetState(link, FALSE), STATUS_OBJECT_NAME_NOT_FOUND) << "disabled by the stop";
    EXPECT_EQ(LinkNamesHeld(), 0u) << "the link name is released at the stop, with no Remove";
  }
}

// The board goes on without the interface: no link name is held, the interface stays off, and frames still arrive.
// The next start registers it.
TEST(ControlInterface, ARegistrationThatFailsIsLoggedAndTheBoardStillCaptures) {
  Family9Board machine(ConfigWith(Input(1280, 720)));
  family9::Device* device = machine.Device();
  platform::ClearDebugLog();
  platform::FailNextPoolAllocations(kLinkTag, 1);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  EXPECT_EQ(platform::DebugLogLinesWith("[VYX_CTRL]"),
            std::vector<std::string>{"[VYX_CTRL] IoRegisterDeviceInterface failed. status=0xC000009A"});
  EXPECT_EQ(device->m_bControlRegistered, 0);
  EXPECT_EQ(device->m_bControlEnabled, 0);
  EXPECT_EQ(device->m_ControlLink.Buffer, nullptr);
  EXPECT_EQ(EnabledControlInterfaces(machine), 0u);
  EXPECT_EQ(LinkNamesHeld(), 0u);
  {
    SlotClient client(device, 2, 0);
    device->StartVideoChannel(2);
    ASSERT_TRUE(machine.AwaitTaken(2, 1280, 720));
    std::vector<UCHAR> bytes;
    forms::FrameBufferState state{};
    EXPECT_TRUE(WaitUntil([&] { return client.TakeFrame(bytes, state, 1280 * 720 * 2); })) << "no frame";
    device->StopVideoChannel(2);
  }
  ASSERT_EQ(machine.Stop(), STATUS_SUCCESS);

  platform::ClearDebugLog();
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  EXPECT_TRUE(platform::DebugLogLinesWith("[VYX_CTRL]").empty());
  EXPECT_EQ(device->m_bControlEnabled, 1);
  EXPECT_EQ(EnabledControlInterfaces(machine), 1u);
}

// The KSDEVICE's bag frees the context at removal: an interface still enabled then (the class driver removes a board
// whose start failed without a stop) is disabled and its link name released with it.
TEST(ControlInterface, AContextFreedWithTheInterfaceEnabledReleasesIt) {
  Family9Board machine;
  family9::Device* device = machine.Device();
  ASSERT_EQ(device->EnableControlInterface(machine.Machine().PhysicalDeviceOf(machine.Node())), STATUS_SUCCESS);
  ASSERT_EQ(EnabledControlInterfaces(machine), 1u);
  ASSERT_EQ(LinkNamesHeld(), 1u);
  machine.Machine().Remove(machine.Node());
  EXPECT_EQ(LinkNamesHeld(), 0u);
}

}  // namespace
