// Add through the real driver: which boards bind, to which family's callbacks, and every refusal leaving the pool as
// it found it.
#include <gtest/gtest.h>

#include <ntddk.h>

#include "driver/common/pool_tag.h"
#include "driver/dispatch/board_binding.h"
#include "driver/dispatch/board_dispatch.h"
#include "driver/families/f1/device_dispatch.h"
#include "driver/families/f2/device_dispatch.h"
#include "driver/families/f3/device_dispatch.h"
#include "driver/families/f4/device_dispatch.h"
#include "driver/families/f5/device_dispatch.h"
#include "driver/families/f6/device_dispatch.h"
#include "driver/families/f7/device_dispatch.h"
#include "driver/families/f8/device_dispatch.h"
#include "driver/families/f9/device_dispatch.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/pool.h"
#include "platform/ks/ks_device.h"
#include "sim/board.h"

namespace {

std::vector<uint8_t> Utf16Bytes(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

// A REG_MULTI_SZ written out by hand: each string with its NUL, then the closing NUL.
std::vector<uint8_t> MultiSz(std::initializer_list<std::u16string> strings) {
  std::u16string all;
  for (const auto& s : strings) all += s + u'\0';
  return Utf16Bytes(all + u'\0');
}

const std::u16string kFamily1 = u"PCI\\VEN_1E7B&DEV_1106&SUBSYS_00011E7B&REV_01";
const std::u16string kUnsupported = u"PCI\\VEN_0B0E&DEV_1234&SUBSYS_00000000&REV_00";

struct AddCase {
  const char* name;
  std::vector<uint8_t> property;
  NTSTATUS status;
  const KSDEVICE_DISPATCH* bound = nullptr;  // the family callbacks a successful Add binds the device to
};

class DispatchAdd : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::ClearPoolFaults();
    platform::FailNextObjectBagAdds(0);
  }

  // Plugs the board; `bound` receives the family callbacks its device is bound to (none when Add failed).
  NTSTATUS AddWith(sim::Board& board, const KSDEVICE_DISPATCH** bound = nullptr) {
    platform::Machine machine(DriverEntry);
    EXPECT_EQ(machine.DriverEntryStatus(), STATUS_SUCCESS);
    platform::DeviceNode* node = machine.Plug(board);
    NTSTATUS status = machine.AddStatus(node);
    if (!NT_SUCCESS(status)) {
      EXPECT_TRUE(platform::OutstandingPool().empty()) << platform::DescribePool(platform::OutstandingPool());
    }
    if (bound != nullptr) {
      PKSDEVICE device = machine.KsDeviceOf(node);
      *bound = device != nullptr ? dispatch::FindBoundFamily(device) : nullptr;
    }
    return status;  // the machine's teardown stops the run if anything leaked
  }
};

TEST_F(DispatchAdd, HardwareIdListsAndTheirResults) {
  std::vector<uint8_t> oddSized = MultiSz({kFamily1});
  oddSized.push_back(0);
  std::vector<uint8_t> unterminated = Utf16Bytes(kFamily1);
  const KSDEVICE_DISPATCH* const family1 = &family1::DeviceDispatch;
  const KSDEVICE_DISPATCH* const family2 = &family2::DeviceDispatch;
  const KSDEVICE_DISPATCH* const family3 = &family3::DeviceDispatch;
  const KSDEVICE_DISPATCH* const family4 = &family4::DeviceDispatch;
  const KSDEVICE_DISPATCH* const family5 = &family5::DeviceDispatch;
  const KSDEVICE_DISPATCH* const family6 = &family6::DeviceDispatch;
  const KSDEVICE_DISPATCH* const family8 = &family8::DeviceDispatch;
  const KSDEVICE_DISPATCH* const family9 = &family9::DeviceDispatch;
  const AddCase cases[] = {
      {"the board's own list", sim::MultiStringBytes(sim::HardwareIds(sim::PciIdentity{0x1E7B, 0x1106, 7, 1})), STATUS_SUCCESS,
       family1},
      {"unsupported first, supported later", MultiSz({kUnsupported, kFamily1}), STATUS_SUCCESS, family1},
      {"lower case", MultiSz({u"pci\\ven_1e7b&dev_1106&subsys_00011e7b"}), STATUS_SUCCESS, family1},
      {"only unsupported", MultiSz({kUnsupported, u"PCI\\VEN_0B0E&DEV_1234"}), STATUS_NO_SUCH_DEVICE},
      {"empty property", {}, STATUS_NO_SUCH_DEVICE},
      {"two bytes", {0, 0}, STATUS_INVALID_DEVICE_STATE},
      {"odd size", oddSized, STATUS_INVALID_DEVICE_STATE},
      {"unterminated last string", unterminated, STATUS_NO_SUCH_DEVICE},
      {"empty first string ends the list", MultiSz({u"", kFamily1}), STATUS_NO_SUCH_DEVICE},
      {"22nd character not '&'", MultiSz({u"PCI\\VEN_1E7B&DEV_1106_SUBSYS"}), STATUS_NO_SUCH_DEVICE},
      {"non-hexadecimal digit", MultiSz({u"PCI\\VEN_1E7B&DEV_11O6"}), STATUS_NO_SUCH_DEVICE},
      {"family 2, first device ID", MultiSz({u"PCI\\VEN_1E7B&DEV_1201"}), STATUS_SUCCESS, family2},
      {"family 2, last device ID", MultiSz({u"PCI\\VEN_1E7B&DEV_1205&SUBSYS_00011E7B"}), STATUS_SUCCESS, family2},
      {"family 3, one-input model", MultiSz({u"PCI\\VEN_1E7B&DEV_1301"}), STATUS_SUCCESS, family3},
      {"family 3, four-input model", MultiSz({u"PCI\\VEN_1E7B&DEV_1302&SUBSYS_00011E7B&REV_01"}), STATUS_SUCCESS,
       family3},
      {"family 4", MultiSz({u"PCI\\VEN_1E7B&DEV_1401"}), STATUS_SUCCESS, family4},
      {"family 5", MultiSz({u"PCI\\VEN_1E7B&DEV_1501&SUBSYS_00011E7B"}), STATUS_SUCCESS, family5},
      {"family 6", MultiSz({u"PCI\\VEN_1E7B&DEV_1601"}), STATUS_SUCCESS, family6},
      {"family 8", MultiSz({u"PCI\\VEN_1E7B&DEV_1801"}), STATUS_SUCCESS, family8},
      {"family 9, four-input model", MultiSz({u"PCI\\VEN_1E7B&DEV_1901"}), STATUS_SUCCESS, family9},
      {"family 9, two-input model", MultiSz({u"PCI\\VEN_1E7B&DEV_1902&SUBSYS_00011E7B"}), STATUS_SUCCESS, family9},
  };
  for (const AddCase& c : cases) {
    sim::Board board(sim::PciIdentity{0x1E7B, 0x1106, 0, 1});
    board.hardwareIdFaults().replaceWith = c.property;
    const KSDEVICE_DISPATCH* bound = nullptr;
    EXPECT_EQ(AddWith(board, &bound), c.status) << c.name;
    EXPECT_EQ(bound, c.bound) << c.name;
  }
}

TEST_F(DispatchAdd, ListThatGrowsBetweenTheTwoQueries) {
  sim::Board board(sim::PciIdentity{0x1E7B, 0x1106, 0, 1});
  board.hardwareIdFaults().appendAfterFirstQuery = Utf16Bytes(u"PCI\\VEN_1E7B&DEV_1106");
  EXPECT_EQ(AddWith(board), STATUS_BUFFER_TOO_SMALL);  // the read's own failure, unchanged

  sim::Board lying(sim::PciIdentity{0x1E7B, 0x1106, 0, 1});
  lying.hardwareIdFaults().appendAfterFirstQuery = Utf16Bytes(u"PCI\\VEN_1E7B&DEV_1106");
  lying.hardwareIdFaults().reportFullLengthWhenCut = true;
  EXPECT_EQ(AddWith(lying), STATUS_INVALID_DEVICE_STATE);  // success with a length beyond the buffer
}

TEST_F(DispatchAdd, AllocationAndBagFailures) {
  sim::Board board(sim::PciIdentity{0x1E7B, 0x1106, 0, 1});
  platform::FailNextPoolAllocations(PoolTag("VyCi"), 1);
  EXPECT_EQ(AddWith(board), STATUS_INSUFFICIENT_RESOURCES);
  platform::FailNextPoolAllocations(PoolTag("VyCr"), 1);
  EXPECT_EQ(AddWith(board), STATUS_INSUFFICIENT_RESOURCES);
  platform::FailNextObjectBagAdds(1);
  EXPECT_EQ(AddWith(board), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(AddWith(board), STATUS_SUCCESS);
}

TEST_F(DispatchAdd, TheHardwareIdBufferIsPagedAndFreedAndTheBindingLivesInTheBag) {
  sim::Board board(sim::FirstIdentityOfFamily(1));
  platform::Machine machine(DriverEntry);
  platform::DeviceNode* node = machine.Plug(board);
  ASSERT_EQ(machine.AddStatus(node), STATUS_SUCCESS);
  // The binding stays, in non-paged pool; the hardware-ID buffer is gone.
  int bindings = 0;
  for (const platform::PoolBlock& block : platform::OutstandingPool()) {
    EXPECT_NE(block.tag, PoolTag("VyCi"));
    if (block.tag != PoolTag("VyCr")) continue;
    ++bindings;
    EXPECT_EQ(block.poolType, NonPagedPoolNx);
  }
  EXPECT_EQ(bindings, 1);
  machine.Remove(node);
  EXPECT_TRUE(platform::OutstandingPool().empty());
}

TEST(FindFamilyDispatch, EmptyReferenceOrMissingAddOrStartIsRefused) {
  static const KSDEVICE_DISPATCH full = {.Add = [](PKSDEVICE) { return STATUS_SUCCESS; },
                                         .Start = [](PKSDEVICE, PIRP, PCM_RESOURCE_LIST, PCM_RESOURCE_LIST) {
                                           return STATUS_SUCCESS;
                                         }};
  static const KSDEVICE_DISPATCH noStart = {.Add = full.Add};
  static const KSDEVICE_DISPATCH noAdd = {.Start = full.Start};
  const dispatch::BoardFamilyEntry rows[] = {{1, &full}, {2, nullptr}, {3, &noStart}, {4, &noAdd}, {1, nullptr}};
  EXPECT_EQ(dispatch::FindFamilyDispatch(1, rows, 5), &full);
  EXPECT_EQ(dispatch::FindFamilyDispatch(2, rows, 5), nullptr);
  EXPECT_EQ(dispatch::FindFamilyDispatch(3, rows, 5), nullptr);
  EXPECT_EQ(dispatch::FindFamilyDispatch(4, rows, 5), nullptr);
  EXPECT_EQ(dispatch::FindFamilyDispatch(5, rows, 5), nullptr);
  EXPECT_EQ(dispatch::FindFamilyDispatch(4, rows, 3), nullptr);  // the count bounds the search
}

TEST(FindFamilyDispatch, TheDriverServesFamilies1To9EachWithItsOwnCallbacks) {
  const KSDEVICE_DISPATCH* const expected[] = {nullptr,
                                               &family1::DeviceDispatch,
                                               &family2::DeviceDispatch,
                                               &family3::DeviceDispatch,
                                               &family4::DeviceDispatch,
                                               &family5::DeviceDispatch,
                                               &family6::DeviceDispatch,
                                               &family7::DeviceDispatch,
                                               &family8::DeviceDispatch,
                                               &family9::DeviceDispatch};
  for (ULONG family = 0; family <= 9; ++family)
    EXPECT_EQ(dispatch::FindFamilyDispatch(family, dispatch::kBoardFamilies, dispatch::kBoardFamilyCount),
              expected[family])
        << "family " << family;
}

}  // namespace
