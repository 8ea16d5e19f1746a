// The boards the application-side suites and the reliability scenarios run on, by hardware ID: one table for the
// whole test tree. A family whose board is simulated adds its rows here. Plain types only: application-side tests
// (native wchar_t) include it.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace test_boards {

struct BoardId {
  uint16_t vendorId;
  uint16_t deviceId;
};

// What the application side sees of a board family that its rows share.
struct FamilyFacts {
  unsigned videoRanges;         // data ranges each video pin offers
  unsigned clientsPerChannel;   // client slots of a video or audio channel
  unsigned lineInAudioChannel;  // the board's audio channel that carries the line-in
  char pinBufferTag[5];         // pool tag of a video pin's format copy and message-frame buffer
};

struct BoardRow {
  const char* name;  // for test names: letters and digits only
  BoardId id;
  unsigned videoInputs;
  unsigned lineIns;
  const FamilyFacts* family;
};

constexpr uint16_t kVendorCurrent = 0x1E7B;

inline constexpr FamilyFacts kFamily1{111, 16, 4, "Zqvh"};

// Family 1: one, two and four inputs, with and without a line-in.
inline constexpr BoardRow kSingle{"F1Single", {kVendorCurrent, 0x1106}, 1, 0, &kFamily1};
inline constexpr BoardRow kDual{"F1Dual", {kVendorCurrent, 0x1101}, 2, 0, &kFamily1};
inline constexpr BoardRow kSingleLineIn{"F1SingleLineIn", {kVendorCurrent, 0x1107}, 1, 1, &kFamily1};
inline constexpr BoardRow kDualLineIn{"F1DualLineIn", {kVendorCurrent, 0x1108}, 2, 1, &kFamily1};
inline constexpr BoardRow kQuadLineIn{"F1QuadLineIn", {kVendorCurrent, 0x1103}, 4, 1, &kFamily1};

// Every row, for suites about what each board offers and quick tests.
inline constexpr BoardRow kEveryBoard[] = {kSingle, kDual, kSingleLineIn, kDualLineIn, kQuadLineIn};

// One row per family, for scenarios that take seconds: a board with as many of the family's kinds of input as one
// board has (two inputs and a line-in where the family has them), so that tests needing them still find it here.
inline constexpr BoardRow kRepresentativeBoards[] = {kDualLineIn};

// The rows of `rows` with at least `videoInputs` video inputs and `lineIns` line-ins.
inline std::vector<BoardRow> RowsWith(std::span<const BoardRow> rows, unsigned videoInputs, unsigned lineIns = 0) {
  std::vector<BoardRow> chosen;
  for (const BoardRow& row : rows)
    if (row.videoInputs >= videoInputs && row.lineIns >= lineIns) chosen.push_back(row);
  return chosen;
}

// Names a value-parameterised instance after its row: INSTANTIATE_TEST_SUITE_P(..., ValuesIn(kEveryBoard), RowName{}).
struct RowName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return info.param.name;
  }
};
inline void PrintTo(const BoardRow& row, std::ostream* out) { *out << row.name; }

}  // namespace test_boards
