// The registry of simulated boards: which IDs it makes boards for, with what inputs, and that the boards' product
// IDs agree with the driver's hardware-ID table.
#include <gtest/gtest.h>

#include <string>

#include "driver/dispatch/hardware_id_table.h"
#include "sim/board_catalog.h"
#include "sim/product_line.h"
#include "sim/register_map.h"
#include "tests/support/board_rows.h"

namespace {

// The rows are compared index by index, so the two tables must agree in order as well as in
// content: a board added to one needs its row at the same place in the other.
TEST(BoardCatalog, BoardsCarryTheDriversHardwareIdRows) {
  // The loop indexes both tables by the driver's count, so unequal lengths must end the test here,
  // before a shorter model table is read past its end.
  ASSERT_EQ(std::size(sim::kProductModels), dispatch::kHardwareIdCount);
  for (size_t i = 0; i < dispatch::kHardwareIdCount; ++i) {
    const dispatch::HardwareIdEntry& row = dispatch::kHardwareIdTable[i];
    const sim::ProductModel& model = sim::kProductModels[i];
    EXPECT_EQ(model.vendorId, row.VendorId) << "row " << i;
    EXPECT_EQ(model.deviceId, row.DeviceId) << "row " << i;
    EXPECT_EQ(model.family, row.BoardFamily) << "row " << i;
  }
}

TEST(BoardCatalog, MakesTheBoardOfAHardwareIdWithItsInputs) {
  struct Case {
    uint16_t vendorId;
    uint16_t deviceId;
    unsigned family;
    unsigned videoInputs;
    unsigned lineIns;
  };
  constexpr uint16_t kCurrent = sim::kVendorCurrent;
  const Case cases[] = {
      {kCurrent, 0x1101, 1, 2, 0}, {kCurrent, 0x1103, 1, 4, 1}, {kCurrent, 0x1106, 1, 1, 0},
      {kCurrent, 0x1107, 1, 1, 1}, {kCurrent, 0x1108, 1, 2, 1}, {kCurrent, 0x110F, 1, 4, 0},
      {kCurrent, 0x1201, 2, 1, 0}, {kCurrent, 0x1202, 2, 1, 0}, {kCurrent, 0x1203, 2, 1, 0},
      {kCurrent, 0x1204, 2, 1, 0}, {kCurrent, 0x1205, 2, 1, 1}, {kCurrent, 0x1301, 3, 1, 0},
      {kCurrent, 0x1302, 3, 4, 0}, {kCurrent, 0x1401, 4, 2, 0}, {kCurrent, 0x1501, 5, 4, 0},
      {kCurrent, 0x1601, 6, 8, 0}, {sim::kVendorLegacy, 0x1701, 7, 8, 0}, {kCurrent, 0x1801, 8, 8, 0},
      {kCurrent, 0x1901, 9, 4, 0}, {kCurrent, 0x1902, 9, 2, 0}};
  for (const Case& c : cases) {
    // The trace prints the ID in decimal, so a failure for 0x1101 is reported under 4353.
    SCOPED_TRACE(c.deviceId);
    const sim::HardwareId id{c.vendorId, c.deviceId};
    // The shape is looked up from the ID alone. The board made below is held to the same input
    // count, so the two answers cannot drift apart.
    const std::optional<sim::BoardShape> shape = sim::SimulatedShape(id);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->family, c.family);
    EXPECT_EQ(shape->videoInputs, c.videoInputs);
    EXPECT_EQ(shape->lineIns, c.lineIns);

    // Only one input is described, even for boards with up to eight: it must appear as input 0,
    // and the short list must not reduce the number of inputs the board reports.
    const sim::InputState first{.width = 640, .height = 480, .rate = 25};
    const sim::MadeBoard made = sim::MakeBoard(id, {.inputs = {first}});
    ASSERT_NE(made.board, nullptr) << made.problem;
    EXPECT_EQ(made.board->Identity().vendorId, id.vendorId);
    EXPECT_EQ(made.board->Identity().deviceId, id.deviceId);
    EXPECT_EQ(made.board->VideoInputs(), c.videoInputs);
    EXPECT_EQ(made.board->Input(0), first);
    EXPECT_EQ(made.board->Faults().video.size(), c.videoInputs);
  }
}

// With no setup passed, the input state comes from the board's own defaults.
TEST(BoardCatalog, AFamily2BoardMadeWithoutInputsShowsAnUltraHdInputAt60) {
  const sim::MadeBoard made = sim::MakeBoard({sim::kVendorCurrent, 0x1203});
  ASSERT_NE(made.board, nullptr) << made.problem;
  EXPECT_EQ(made.board->Input(0), (sim::InputState{.width = 3840, .height = 2160, .rate = 60}));
}

TEST(BoardCatalog, AFamily3BoardMadeWithoutInputsShowsAStandardDefinitionInputOnEach) {
  const sim::MadeBoard made = sim::MakeBoard({sim::kVendorCurrent, 0x1302});
  ASSERT_NE(made.board, nullptr) << made.problem;
  for (unsigned ch = 0; ch < 4; ++ch)
    EXPECT_EQ(made.board->Input(ch), (sim::InputState{.width = 720, .height = 480, .rate = 60})) << ch;
}

// A board made from a setup shows the setup's version, board index (as wide as its family's field) and transport in
// REG_HW_VERSION on every version, each input's rate in REG_INPUT_RATE, and a link configuration only where its
// family has one.
TEST(BoardCatalog, ABoardShowsTheSetupsVersionBoardIndexTransportAndInputRates) {
  const struct {
    uint16_t deviceId;
    uint32_t boardIndexMask;
    // What the register reads after 0xFF is written to it: the value itself where the board keeps
    // it, otherwise 0.
    uint32_t linkConfigAfterWrite;
  } cases[] = {{0x1101, 0x3, 0xFF}, {0x1203, 0xF, 0},  {0x1302, 0x3, 0},
               {0x1401, 0x3, 0},    {0x1501, 0x3, 0}, {0x1601, 0x3, 0},
               {0x1801, 0x3, 0},    {0x1901, 0x3, 0}, {0x1902, 0x3, 0}};
  // The rates all differ, so a board that mixed up two channels' registers would fail. The array
  // is indexed by channel below and must have an entry for every input of the widest board.
  constexpr uint32_t kRates[] = {24, 25, 30, 50, 60, 48, 23, 29};  // one per input of the widest board
  for (const auto& c : cases) {
    for (uint8_t version : {121, 122, 123}) {
      // The version is widened to int because a uint8_t would stream as a character, 121 as the
      // letter y.
      SCOPED_TRACE(testing::Message() << std::hex << c.deviceId << std::dec << " version " << int{version});
      // 0x17 is wider than either index field. Unmasked, its bit 4 would land on bit 28 and turn
      // transport 2 into 3.
      sim::BoardSetup setup{.transport = 2, .boardIndex = 0x17, .hardwareVersion = version};
      // All eight inputs go to every board, so a board with fewer must take the leading ones and
      // still be made.
      for (uint32_t rate : kRates) setup.inputs.push_back({.width = 1280, .height = 720, .rate = rate});
      const sim::MadeBoard made = sim::MakeBoard({sim::kVendorCurrent, c.deviceId}, setup);
      ASSERT_NE(made.board, nullptr) << made.problem;
      sim::CaptureBoard& board = *made.board;
      // For 0x1101 at version 121 the index is 0x17 & 0x3 = 3, giving 0x23007900. The four-bit
      // field of 0x1203 keeps 7, giving 0x27007900.
      EXPECT_EQ(board.ReadRegister(sim::reg::kHwVersion),
                2u << 28 | (0x17 & c.boardIndexMask) << 24 | uint32_t{version} << 8);
      for (unsigned ch = 0; ch < board.VideoInputs(); ++ch)
        EXPECT_EQ(board.ReadRegister(sim::reg::InputRate(ch)), kRates[ch]) << ch;
      board.WriteRegister(sim::reg::kLinkConfig, 0xFF);
      EXPECT_EQ(board.ReadRegister(sim::reg::kLinkConfig), c.linkConfigAfterWrite);
    }
  }
}

TEST(BoardCatalog, IdsWithoutASimulatedBoardGiveNoBoardAndSayWhy) {
  struct Case {
    sim::HardwareId id;
    const char* why;
  };
  // The second ID pairs a device number that exists under the current vendor with the legacy
  // vendor, so a lookup by device number alone would wrongly find a board. The texts are compared
  // whole, which makes their wording part of the contract.
  const Case cases[] = {
      {{0x0B0E, 0x1234}, "no simulated board: PCI\\VEN_0B0E&DEV_1234 is no board of the product line"},
      {{sim::kVendorLegacy, 0x1101}, "no simulated board: PCI\\VEN_1E7A&DEV_1101 is no board of the product line"},
  };
  for (const Case& c : cases) {
    const sim::MadeBoard made = sim::MakeBoard(c.id);
    EXPECT_EQ(made.board, nullptr);
    EXPECT_EQ(made.problem, c.why);
    EXPECT_FALSE(sim::SimulatedShape(c.id));
  }
}

// The shared rows state their input counts by hand, and this check keeps them equal to what the
// registry reports.
TEST(BoardCatalog, TheSuitesBoardRowsAreSimulatedWithTheInputsTheyName) {
  for (const test_boards::BoardRow& row : test_boards::kEveryBoard) {
    const std::optional<sim::BoardShape> shape = sim::SimulatedShape({row.id.vendorId, row.id.deviceId});
    ASSERT_TRUE(shape) << row.name;
    EXPECT_EQ(shape->videoInputs, row.videoInputs) << row.name;
    EXPECT_EQ(shape->lineIns, row.lineIns) << row.name;
  }
}

}  // namespace
