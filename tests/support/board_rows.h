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

// How a family's device starts and stops, which decides what its debug log shows of a stop and of a removal.
enum class LifeCycle {
  kReference,         // family 1's: hot-plug lines, DMA memory a lost board may still write kept in quarantine, and a
                      // Remove callback of its own
  kSecondGeneration,  // idle handshake and polling thread; Stop is the only teardown
  kOlderGeneration,   // as the second generation, with no debug-log lines of its power changes
};

// A video input's picture as a simulated board shows it.
struct InputPicture {
  uint32_t width;
  uint32_t height;  // lines per field when interlaced
  bool interlaced;
  uint32_t rate;  // pictures (fields when interlaced) per second
};

// What the application side sees of a board family that its rows share.
struct FamilyFacts {
  unsigned videoRanges;         // data ranges each video pin offers
  unsigned clientsPerChannel;   // client slots of a video or audio channel
  unsigned lineInAudioChannel;  // the board's audio channel that carries the line-in
  char pinBufferTag[5];         // pool tag of a video pin's format copy and message-frame buffer; "" when the pin
                                // allocates them untagged (tag 0)
  LifeCycle lifeCycle;
  // Debug-log text a stop writes once when it left the board holding nothing; the board's DMA memory is then all
  // freed too.
  const char* cleanStopLine;
  InputPicture defaultInput;  // what a board's input shows where a test sets none
  uint32_t defaultSettings;   // the capture settings value the driver uses while none is saved
  bool defaultsItem;          // the video filter answers that value as item 2 of the private property set
  unsigned videoPins = 2;     // pins of a video filter: capture, then preview where there are two
  // A pin takes only a format whose geometry is its range's own: another is refused with STATUS_NO_MATCH.
  bool strictFormats = false;
  bool messageOverColourBars = false;  // message frames show their text over colour bars, not over black
  // A pin's stop waits a bounded time for a processing pass to leave and, when it does not, keeps what the pass
  // uses; without it, the stop waits for the pass under the filter's processing mutex.
  bool stopOutwaitsAPass = true;
  // A pin takes buffers whose rows are padded, up to the tight row rounded up to 1024 bytes; without, tight rows only.
  bool paddedRows = true;
  bool previewPinTimed = false;  // the preview pin's frames carry time stamps as the capture pin's do
};
struct BoardRow {
  const char* name;  // for test names: letters and digits only
  BoardId id;
  unsigned videoInputs;
  unsigned lineIns;
  const FamilyFacts* family;
  bool inputAudio = true;  // each video input's embedded audio has a capture filter (HDAudio1, HDAudio2, ...)
};

constexpr uint16_t kVendorCurrent = 0x1E7B;

inline constexpr FamilyFacts kFamily1{
    111, 16, 4, "Zqvh", LifeCycle::kReference,
    "stop-after-free lost=1 quarantine=0 dma_blocks=0 dma_bytes=0 adapter=0 irq=0 bar=0 thread=0",
    {1920, 1080, false, 60}, 2, false};

// Family 1: one, two and four inputs, with and without a line-in.
inline constexpr BoardRow kSingle{"F1Single", {kVendorCurrent, 0x1106}, 1, 0, &kFamily1};
inline constexpr BoardRow kDual{"F1Dual", {kVendorCurrent, 0x1101}, 2, 0, &kFamily1};
inline constexpr BoardRow kSingleLineIn{"F1SingleLineIn", {kVendorCurrent, 0x1107}, 1, 1, &kFamily1};
inline constexpr BoardRow kDualLineIn{"F1DualLineIn", {kVendorCurrent, 0x1108}, 2, 1, &kFamily1};
inline constexpr BoardRow kQuadLineIn{"F1QuadLineIn", {kVendorCurrent, 0x1103}, 4, 1, &kFamily1};

inline constexpr FamilyFacts kFamily2{158, 16, 4, "", LifeCycle::kSecondGeneration, "[ZR]::Stop Card Exit[0] ",
                                      {3840, 2160, false, 60}, 2, false};

// Family 2: one input each, the line-in on one model only.
inline constexpr BoardRow kF2A{"F2A", {kVendorCurrent, 0x1201}, 1, 0, &kFamily2};
inline constexpr BoardRow kF2B{"F2B", {kVendorCurrent, 0x1202}, 1, 0, &kFamily2};
inline constexpr BoardRow kF2C{"F2C", {kVendorCurrent, 0x1203}, 1, 0, &kFamily2};
inline constexpr BoardRow kF2D{"F2D", {kVendorCurrent, 0x1204}, 1, 0, &kFamily2};
inline constexpr BoardRow kF2LineIn{"F2LineIn", {kVendorCurrent, 0x1205}, 1, 1, &kFamily2};

// No line-in on either model: no row reads its line-in channel.
inline constexpr FamilyFacts kFamily3{20, 16, 0, "Zqvh", LifeCycle::kSecondGeneration, "[ZR]::Stop Card Exit[0] ",
                                      {720, 480, false, 60}, 7, true};

// Family 3: one input with its embedded audio, and four inputs without audio.
inline constexpr BoardRow kF3Single{"F3Single", {kVendorCurrent, 0x1301}, 1, 0, &kFamily3};
inline constexpr BoardRow kF3Quad{"F3Quad", {kVendorCurrent, 0x1302}, 4, 0, &kFamily3, false};

// Families 4 and 5 have no line-in; their pins' slots and snapshot frames are large (a family-4 pin about 94 MiB, a
// family-5 pin about 120 MiB), so scenarios with many clients keep the default input and a bounded client count.
inline constexpr FamilyFacts kFamily4{158, 16, 0, "", LifeCycle::kSecondGeneration, "[ZR]::Stop Card Exit[0] ",
                                      {1920, 1080, false, 60}, 2, false};
inline constexpr FamilyFacts kFamily5{138, 16, 0, "Zqvh", LifeCycle::kSecondGeneration, "[ZR]::Stop Card Exit[0] ",
                                      {1920, 1080, false, 60}, 2, false};

// Family 4: two inputs with their embedded audio. Family 5: four inputs with their embedded audio.
inline constexpr BoardRow kF4{"F4", {kVendorCurrent, 0x1401}, 2, 0, &kFamily4};
inline constexpr BoardRow kF5{"F5", {kVendorCurrent, 0x1501}, 4, 0, &kFamily5};

// Family 6: eight inputs with their embedded audio, each filter with a single capture pin.
inline constexpr FamilyFacts kFamily6{132, 16, 0, "Zqvh", LifeCycle::kSecondGeneration, "[ZR]::Stop Card Exit[0] ",
                                      {1920, 1080, false, 60}, 2, false, 1, true, true};
inline constexpr BoardRow kF6{"F6", {kVendorCurrent, 0x1601}, 8, 0, &kFamily6};

// Family 7: eight inputs of the older generation, no audio, one capture pin per filter over twelve YUY2 ranges.
inline constexpr FamilyFacts kFamily7{12, 16, 0, "SDs", LifeCycle::kOlderGeneration, "[ZR]Check Busy out !!!",
                                      {1920, 1080, false, 60}, 2, false, 1, true, true, false, false};
inline constexpr BoardRow kF7{"F7", {0x1E7A, 0x1701}, 8, 0, &kFamily7, false};

// Family 8: eight inputs of the second generation, no audio, capture and preview pins over 23 ranges; its ordered
// stop ends on its own line.
inline constexpr FamilyFacts kFamily8{23, 16, 0, "Zqvh", LifeCycle::kSecondGeneration,
                                      "[VYX_UNLOAD] PnpStop complete, lost=0", {1920, 1080, false, 60}, 2, false,
                                      2,  false, false, true, true, true};
inline constexpr BoardRow kF8{"F8", {kVendorCurrent, 0x1801}, 8, 0, &kFamily8, false};

// Family 9: four or two inputs of the second generation, no audio, capture and preview pins over 86 ranges.
inline constexpr FamilyFacts kFamily9{86, 16, 0, "Zqvh", LifeCycle::kSecondGeneration, "[ZR]::Stop Card Exit[0] ",
                                      {1920, 1080, false, 60}, 2, false,
                                      2,  false, false, true, true, true};
inline constexpr BoardRow kF9Quad{"F9Quad", {kVendorCurrent, 0x1901}, 4, 0, &kFamily9, false};
inline constexpr BoardRow kF9Dual{"F9Dual", {kVendorCurrent, 0x1902}, 2, 0, &kFamily9, false};

// Every row, for suites about what each board offers and quick tests.
inline constexpr BoardRow kEveryBoard[] = {kSingle, kDual, kSingleLineIn, kDualLineIn, kQuadLineIn, kF2A,
                                           kF2B,    kF2C,  kF2D,          kF2LineIn,   kF3Single,   kF3Quad,
                                           kF4,     kF5,   kF6,           kF7,         kF8,         kF9Quad,
                                           kF9Dual};

// One row per family, for scenarios that take seconds: a board with as many of the family's kinds of input as one
// board has (two inputs and a line-in where the family has them), so that tests needing them still find it here.
inline constexpr BoardRow kRepresentativeBoards[] = {kDualLineIn, kF2LineIn, kF3Quad, kF4, kF5, kF6, kF7, kF8, kF9Quad};
// The same with an input's audio filter, for scenarios that open one: family 3's one-input model.
inline constexpr BoardRow kRepresentativeAudioBoards[] = {kDualLineIn, kF2LineIn, kF3Single, kF4, kF5, kF6};

// The family's default settings value without its fixed frame rate: each frame read is a new one the board sent.
inline uint32_t PacedByFrames(const FamilyFacts& family) { return family.defaultSettings & ~1u; }

// The rows of `rows` whose family has `lifeCycle`.
inline std::vector<BoardRow> RowsOn(std::span<const BoardRow> rows, LifeCycle lifeCycle) {
  std::vector<BoardRow> chosen;
  for (const BoardRow& row : rows)
    if (row.family->lifeCycle == lifeCycle) chosen.push_back(row);
  return chosen;
}

// The rows of `rows` whose inputs' embedded audio has capture filters.
inline std::vector<BoardRow> RowsWithInputAudio(std::span<const BoardRow> rows) {
  std::vector<BoardRow> chosen;
  for (const BoardRow& row : rows)
    if (row.inputAudio) chosen.push_back(row);
  return chosen;
}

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
