// A board's audio filters as applications see them: names numbered across boards, the channel in the component
// ID, the capture and bridge pins, and format negotiation through the class driver.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "tests/audio/audio_app.h"
#include "tests/support/board_rows.h"
#include "tests/support/capture_rig.h"
#include "tests/user/ks_app.h"

namespace {

using audio_test::OpenAudioFilter;
using audio_test::ReferenceStrings;
using test_boards::BoardRow;
using test_rig::CaptureRig;
using test_rig::RigBoard;

// Boards by their inputs, for the naming cases that mix them.
constexpr test_boards::BoardId kDual = test_boards::kDual.id;
constexpr test_boards::BoardId kQuadLineIn = test_boards::kQuadLineIn.id;
constexpr test_boards::BoardId kSingle = test_boards::kSingle.id;
constexpr test_boards::BoardId kSingleLineIn = test_boards::kSingleLineIn.id;
constexpr test_boards::BoardId kDualLineIn = test_boards::kDualLineIn.id;

struct NamedFilter {
  std::wstring reference;
  ULONG version;  // the component Version: the board's audio channel + 1, 5 for the line-in
};

// The name becomes part of the gtest name, so it must be alphanumeric and unique. The filters are
// compared in sequence with the enumerated strings; string order puts hdaudio16 before hdaudio2.
struct NamingCase {
  const char* name;
  std::vector<RigBoard> boards;
  std::vector<NamedFilter> filters;  // sorted by reference string
};

// Holds no rig of its own, because each case plugs in different boards and so builds its
// CaptureRig inside the test.
class AudioFilterNames : public ::testing::TestWithParam<NamingCase> {};

// Three properties are tied together per filter: its string, the Version behind that string, and
// its presence in both categories. The string's number runs across boards while the Version starts
// again on each one, so hdaudio5 can have Version 1.
TEST_P(AudioFilterNames, EachAudioInputIsAFilterNumberedAcrossBoards) {
  const NamingCase& c = GetParam();
  CaptureRig rig(c.boards);
  std::vector<std::wstring> expected;
  for (const NamedFilter& filter : c.filters) expected.push_back(filter.reference);
  // Comparing whole vectors also catches a filter too many, such as a line-in on a board that has
  // none, which the per-filter loop below would not notice.
  EXPECT_EQ(ReferenceStrings(KSCATEGORY_AUDIO), expected);
  for (const NamedFilter& named : c.filters) {
    HANDLE filter = OpenAudioFilter(named.reference);
    ASSERT_NE(filter, INVALID_HANDLE_VALUE) << std::string(named.reference.begin(), named.reference.end());
    // Starts zeroed, so a Version the driver left unwritten reads as 0, a value no case expects.
    KSCOMPONENTID id{};
    DWORD returned = 0;
    ASSERT_TRUE(ks_app::Property(filter, KSPROPSETID_General, KSPROPERTY_GENERAL_COMPONENTID, KSPROPERTY_TYPE_GET, &id,
                                 sizeof id, &returned));
    EXPECT_EQ(id.Version, named.version) << std::string(named.reference.begin(), named.reference.end());
    CloseHandle(filter);
  }
  // Membership only, unlike the exact match above: other names in the capture category do not fail
  // the test.
  std::vector<std::wstring> capture = ReferenceStrings(KSCATEGORY_CAPTURE);
  for (const NamedFilter& named : c.filters)
    EXPECT_NE(std::find(capture.begin(), capture.end(), named.reference), capture.end()) << "also a capture filter";
}

// The expected number is board index times that board's audio inputs, plus channel, plus 1. Four
// inputs at index 1 give 1 * 4 + 0 + 1 = 5 up to 8; two inputs at index 1 give 3 and 4; one input
// at index 3 gives 4. Gaps therefore stay where an index is unused. A line-in takes board index +
// 1, so index 15 gives linein16.
INSTANTIATE_TEST_SUITE_P(
    Boards, AudioFilterNames,
    ::testing::Values(
        NamingCase{"OneInputWithLineInThenFourInputsWithLineIn",
                   {RigBoard{kSingleLineIn, 0, {}}, RigBoard{kQuadLineIn, 1, {}}},
                   {{L"hdaudio1", 1}, {L"hdaudio5", 1}, {L"hdaudio6", 2}, {L"hdaudio7", 3}, {L"hdaudio8", 4},
                    {L"linein1", 5}, {L"linein2", 5}}},
        NamingCase{"TwoInputsAsSecondBoardAndTwoWithLineIn",
                   {RigBoard{kDual, 1, {}}, RigBoard{kDualLineIn, 0, {}}},
                   {{L"hdaudio1", 1}, {L"hdaudio2", 2}, {L"hdaudio3", 1}, {L"hdaudio4", 2}, {L"linein1", 5}}},
        NamingCase{"OneInputBoardsAtIndexes0And3",
                   {RigBoard{kSingle, 0, {}}, RigBoard{kSingle, 3, {}}},
                   {{L"hdaudio1", 1}, {L"hdaudio4", 1}}},
        NamingCase{"Family2BoardsAtIndexes0And15TheSecondWithLineIn",
                   {RigBoard{test_boards::kF2A.id, 0, {}}, RigBoard{test_boards::kF2LineIn.id, 15, {}}},
                   {{L"hdaudio1", 1}, {L"hdaudio16", 1}, {L"linein16", 5}}}),
    [](const ::testing::TestParamInfo<NamingCase>& info) { return info.param.name; });

// Quick: on every row.
class AudioFilter : public ::testing::TestWithParam<BoardRow> {};

// Follows an application's path in order: count the pins, ask for a format with a broad range,
// then open a pin with the very format that came back.
TEST_P(AudioFilter, OffersOnePcmFormatOnItsCapturePinAndABridgePinNoApplicationOpens) {
  CaptureRig rig({RigBoard{GetParam().id, 0, {}}});
  HANDLE filter = OpenAudioFilter(L"hdaudio1");
  ASSERT_NE(filter, INVALID_HANDLE_VALUE);
  ULONG pins = 0;
  DWORD returned = 0;
  // The pin count belongs to the filter as a whole, so the pin number 0 passed here selects
  // nothing.
  ASSERT_TRUE(ks_app::PinProperty(filter, 0, KSPROPERTY_PIN_CTYPES, &pins, sizeof pins, &returned));
  EXPECT_EQ(pins, 2u);
  KSPIN_COMMUNICATION communication{};
  ASSERT_TRUE(ks_app::PinProperty(filter, audio_test::kBridgePin, KSPROPERTY_PIN_COMMUNICATION, &communication,
                                  sizeof communication, &returned));
  EXPECT_EQ(communication, KSPIN_COMMUNICATION_BRIDGE);

  // Every limit encloses the one expected format (2 channels, 16 bits, 48000 Hz) without naming
  // it, so the answer has to come from the driver's own range and not from the caller's.
  KSDATARANGE_AUDIO wide{};
  wide.DataRange.FormatSize = sizeof wide;
  wide.DataRange.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
  wide.DataRange.SubFormat = KSDATAFORMAT_SUBTYPE_WILDCARD;
  wide.DataRange.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
  wide.MaximumChannels = 8;
  wide.MinimumBitsPerSample = 8;
  wide.MaximumBitsPerSample = 32;
  wide.MinimumSampleFrequency = 8000;
  wide.MaximumSampleFrequency = 96000;
  std::vector<uint64_t> offered = audio_test::IntersectAudio(filter, wide);
  // KSDATAFORMAT takes 64 bytes and WAVEFORMATEX 18, which makes 82; eleven 8-byte words hold
  // them. This has to be an ASSERT, since the memcpy below reads a whole structure out of the
  // vector.
  ASSERT_EQ(offered.size() * 8, 88u) << "82 bytes, rounded up to whole words here";
  KSDATAFORMAT_WAVEFORMATEX format;
  std::memcpy(&format, offered.data(), sizeof format);
  const KSDATAFORMAT_WAVEFORMATEX expected = audio_test::WaveFormat(2, 48000, 16);
  // Compares the whole structure, so derived fields such as block alignment and byte rate have to
  // agree as well.
  EXPECT_EQ(std::memcmp(&format, &expected, sizeof format), 0);

  HANDLE pin = nullptr;
  // The bridge pin is tried with the same format the capture pin accepts next, so the refusal
  // comes from the kind of pin and not from the format.
  EXPECT_EQ(ks_app::CreatePin(filter, audio_test::kBridgePin, &format.DataFormat, &pin), ERROR_INVALID_FUNCTION);
  ASSERT_EQ(ks_app::CreatePin(filter, audio_test::kCapturePin, &format.DataFormat, &pin), ERROR_SUCCESS);
  DWORD bytes = 0;
  // Differs from the connected format in its rate alone.
  KSDATAFORMAT_WAVEFORMATEX other = audio_test::WaveFormat(2, 44100, 16);
  EXPECT_FALSE(ks_app::Property(pin, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT, KSPROPERTY_TYPE_SET,
                                &other, sizeof other, &bytes))
      << "the format is fixed once the pin exists";
  CloseHandle(pin);
  CloseHandle(filter);
}

struct RefusedFormat {
  const char* name;
  KSDATAFORMAT_WAVEFORMATEX format;
};

// Quick: each format on every row.
class AudioPinFormats : public ::testing::TestWithParam<std::tuple<BoardRow, RefusedFormat>> {};

// STATUS_NO_MATCH from the driver reaches an application as ERROR_NO_MATCH. Each format departs
// from the accepted one in a single respect, so one missing check in the driver fails one named
// case.
TEST_P(AudioPinFormats, AnyOtherFormatIsRefusedAsNoMatch) {
  CaptureRig rig({RigBoard{std::get<0>(GetParam()).id, 0, {}}});
  HANDLE filter = OpenAudioFilter(L"hdaudio1");
  ASSERT_NE(filter, INVALID_HANDLE_VALUE);
  HANDLE pin = nullptr;
  EXPECT_EQ(ks_app::CreatePin(filter, audio_test::kCapturePin, &std::get<1>(GetParam()).format.DataFormat, &pin),
            ERROR_NO_MATCH);
  CloseHandle(filter);
}

// Claims 64 + 16 = 80 bytes, two short of the full 82, which leaves out cbSize. All the other
// values are those of the accepted format, so only the size can cause the refusal.
KSDATAFORMAT_WAVEFORMATEX Truncated() {
  KSDATAFORMAT_WAVEFORMATEX format = audio_test::WaveFormat(2, 48000, 16);
  format.DataFormat.FormatSize = sizeof(KSDATAFORMAT) + 16;
  return format;
}

// The rows whose inputs' audio has filters.
const std::vector<test_boards::BoardRow> kAudioBoards = test_boards::RowsWithInputAudio(test_boards::kEveryBoard);

// The tests open hdaudio1 unconditionally, so a row without input audio would fail at the open;
// hence the filtered list.
INSTANTIATE_TEST_SUITE_P(Boards, AudioFilter, ::testing::ValuesIn(kAudioBoards), test_boards::RowName{});

// Named "<row>_<format>".
INSTANTIATE_TEST_SUITE_P(Formats, AudioPinFormats,
                         ::testing::Combine(::testing::ValuesIn(kAudioBoards),
                                            ::testing::Values(RefusedFormat{"FortyFourPointOneKilohertz",
                                                                            audio_test::WaveFormat(2, 44100, 16)},
                                                              RefusedFormat{"Mono", audio_test::WaveFormat(1, 48000, 16)},
                                                              RefusedFormat{"TwentyFourBits",
                                                                            audio_test::WaveFormat(2, 48000, 24)},
                                                              RefusedFormat{"FloatTag",
                                                                            audio_test::WaveFormat(2, 48000, 16, 3)},
                                                              RefusedFormat{"ShortWaveFormat", Truncated()})),
                         [](const auto& info) {
                           // Both halves are needed: gtest wants unique names, and each row comes
                           // up once for every format.
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
