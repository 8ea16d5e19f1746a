// ostrel-capture's command line: what each option sets, the forms values take, and the messages bad options get.
#include <gtest/gtest.h>

#include "tools/capture/board_choice.h"
#include "tools/capture/options.h"

namespace capture_tool {
namespace {

using std::chrono::milliseconds;

std::optional<Options> Parse(const std::vector<std::string>& args, std::string* error = nullptr) {
  std::string message;
  std::optional<Options> options = ParseOptions(args, message);
  if (error != nullptr) *error = message;
  return options;
}

TEST(CaptureOptions, NoArgumentsIsTheDefaultDemo) {
  const std::optional<Options> options = Parse({});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->mode, Mode::kCapture);
  EXPECT_EQ(options->duration, milliseconds(3000));
  EXPECT_EQ(options->output, "capture-output");
  EXPECT_FALSE(options->capture.format);
  std::string error;
  const std::optional<BoardPlan> board = ResolveBoard(*options, error);
  ASSERT_TRUE(board) << error;
  ASSERT_TRUE(board->preview);
  EXPECT_EQ(board->preview->format, PixelFormat::kNv12);
  EXPECT_EQ(board->preview->size, (FrameSize{1280, 720}));
  EXPECT_EQ(board->request.deviceId, 0x1101);
  EXPECT_EQ(board->family, 1u);
  ASSERT_EQ(board->request.inputs.size(), 2u);
  EXPECT_EQ(board->request.inputs[0], (VideoInput{true, 1920, 1080, false, 60, false}));
  EXPECT_FALSE(board->request.inputs[1].signal);
}

TEST(CaptureOptions, GoodOptionsSetWhatTheyName) {
  struct Case {
    std::vector<std::string> args;
    void (*check)(const Options&);
  };
  const Case cases[] = {
      {{"--format=RGB24", "--size", "1280x720", "--rate=59.94"},
       [](const Options& o) {
         EXPECT_EQ(o.capture.format, PixelFormat::kRgb24);
         EXPECT_EQ(o.capture.size, (FrameSize{1280, 720}));
         EXPECT_DOUBLE_EQ(*o.capture.rate, 59.94);
       }},
      {{"--input1=1920x1080i60,hdcp", "--input2=nosignal"},
       [](const Options& o) {
         EXPECT_EQ(o.inputs[0].initial, (VideoInput{true, 1920, 540, true, 60, true}));
         EXPECT_EQ(o.inputs[0].initial->FrameHeight(), 1080u);
         EXPECT_FALSE(o.inputs[1].initial->signal);
       }},
      {{"--input2-change=2s:1280x720p50", "--input2-change=500ms:nosignal"},
       [](const Options& o) {
         ASSERT_EQ(o.inputs[1].changes.size(), 2u);
         EXPECT_EQ(o.inputs[1].changes[0].at, milliseconds(500)) << "changes are kept in time order";
         EXPECT_FALSE(o.inputs[1].changes[0].input.signal);
         EXPECT_EQ(o.inputs[1].changes[1].input, (VideoInput{true, 1280, 720, false, 50, false}));
       }},
      {{"--duration=2.5s", "--every=1", "--settings=0x5", "--output=out dir", "--quiet", "--driver-log"},
       [](const Options& o) {
         EXPECT_EQ(o.duration, milliseconds(2500));
         EXPECT_EQ(o.every, 1u);
         EXPECT_EQ(o.settings, 5u);
         EXPECT_EQ(o.output, "out dir");
         EXPECT_TRUE(o.quiet);
         EXPECT_TRUE(o.driverLog);
       }},
      {{"--duration=250ms", "--transport=12bit"},
       [](const Options& o) {
         EXPECT_EQ(o.duration, milliseconds(250));
         EXPECT_EQ(o.transport, 1);
       }},
      {{"--preview=rgb32:640x480@30"},
       [](const Options& o) {
         ASSERT_TRUE(o.preview);
         EXPECT_EQ(o.preview->format, PixelFormat::kRgb32);
         EXPECT_EQ(o.preview->size, (FrameSize{640, 480}));
         EXPECT_DOUBLE_EQ(*o.preview->rate, 30);
       }},
      {{"--preview=none"}, [](const Options& o) { EXPECT_TRUE(o.noPreview); }},
      {{"--hardware-id=PCI\\VEN_1E7A&DEV_1701"},
       [](const Options& o) { EXPECT_EQ(o.hardwareId, (HardwareId{0x1E7A, 0x1701})); }},
      {{"--hardware-id", "1e7b:1106"}, [](const Options& o) { EXPECT_EQ(o.hardwareId, (HardwareId{0x1E7B, 0x1106})); }},
      {{"--hardware-id=0x1103"}, [](const Options& o) { EXPECT_EQ(o.hardwareId, (HardwareId{std::nullopt, 0x1103})); }},
      {{"--list-boards", "--quiet"}, [](const Options& o) { EXPECT_EQ(o.mode, Mode::kListBoards); }},
      {{"--format=bogus-but-help-wins", "--help"}, nullptr},
      {{"-h"}, [](const Options& o) { EXPECT_EQ(o.mode, Mode::kHelp); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::string error;
    const std::optional<Options> options = Parse(c.args, &error);
    if (c.check == nullptr) {
      EXPECT_FALSE(options) << "a bad value is reported even beside --help";
      continue;
    }
    ASSERT_TRUE(options) << error;
    c.check(*options);
  }
}

TEST(CaptureOptions, BadOptionsNameTheOptionAndWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // a part of the message
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"capture"}, "unexpected argument 'capture'"},
      {{"--"}, "unexpected argument '--'"},
      {{"--format=yuv"}, "--format wants yuy2, nv12, rgb32 or rgb24, not 'yuv'"},
      {{"--size=1920"}, "--size wants WIDTHxHEIGHT"},
      {{"--size=0x1080"}, "--size wants WIDTHxHEIGHT"},
      {{"--size=1920x-1"}, "--size wants WIDTHxHEIGHT"},
      {{"--size=99999x1080"}, "--size wants WIDTHxHEIGHT"},
      {{"--rate=0"}, "--rate wants frames per second"},
      {{"--rate=sixty"}, "--rate wants frames per second"},
      {{"--rate=-60"}, "--rate wants frames per second"},
      {{"--duration=0"}, "--duration wants a time such as 3s"},
      {{"--duration=2h"}, "--duration wants a time"},
      {{"--duration=7200s"}, "at most an hour"},
      {{"--duration"}, "--duration needs a value"},
      {{"--duration", "--quiet"}, "--duration needs a value"},
      {{"--quiet=yes"}, "--quiet takes no value"},
      {{"--format=yuy2", "--format=nv12"}, "--format is given more than once"},
      {{"--input1=1920x1080"}, "--input1 wants WIDTHxHEIGHT then p (progressive) or i"},
      {{"--input1=1920x1080p0"}, "--input1 wants"},
      {{"--input1=1920x1080p59.94"}, "--input1 wants"},
      {{"--input1=1920x1080p60,3d"}, "--input1 knows only the flag ',hdcp'"},
      {{"--input1=1920x1081i60"}, "--input1 wants the lines of the whole frame before i, an even number (1920x1080i60"},
      {{"--input9=1920x1080p60"}, "unknown option '--input9'"},
      {{"--input1-change=1280x720p60"}, "--input1-change wants TIME:INPUT"},
      {{"--input1-change=2s:720p"}, "--input1-change wants WIDTHxHEIGHT"},
      {{"--input2-change=3s:nosignal"}, "--input2-change at 3 s falls after the capture ends (--duration is 3 s)"},
      {{"--duration=1s", "--input1-change=1.5s:nosignal"}, "falls after the capture ends"},
      {{"--family=10"}, "--family wants a whole number from 1 to 9, not '10'"},
      {{"--family=0x"}, "--family wants a whole number"},
      {{"--hardware-id=VEN_1E7B"}, "--hardware-id wants a PCI device ID"},
      {{"--hardware-id=12345"}, "--hardware-id wants a PCI device ID"},
      {{"--transport=8bit"}, "--transport wants yuy2, 12bit or 10bit"},
      {{"--settings=0x100000000"}, "--settings wants a whole number from 0 to 4294967295"},
      {{"--every=0"}, "--every wants a whole number from 1"},
      {{"--preview=nv12"}, "--preview wants FORMAT:WIDTHxHEIGHT[@RATE]"},
      {{"--preview=nv12:1280x720@fast"}, "--preview wants frames per second"},
      {{"--output="}, "--output wants a folder"},
      {{"--list-boards", "--format=nv12"}, "--format has no effect with --list-boards"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::string error;
    EXPECT_FALSE(Parse(c.args, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(CaptureOptions, AnInterlacedInputIsWrittenWithItsFramesLines) {
  struct Case {
    const char* text;
    VideoInput input;
    const char* shown;  // as the summary writes it
  };
  const Case cases[] = {
      {"1920x1080i60", {true, 1920, 540, true, 60, false}, "1920x1080i60"},
      {"720X576I50,HDCP", {true, 720, 288, true, 50, true}, "720x576i50,hdcp"},
      {"1280x720p60", {true, 1280, 720, false, 60, false}, "1280x720p60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    const std::optional<VideoInput> input = ParseInput(c.text, why);
    ASSERT_TRUE(input) << why;
    EXPECT_EQ(*input, c.input);
    EXPECT_EQ(InputText(*input), c.shown);
  }
}

TEST(CaptureOptions, SettingsBitsTheDriverIgnoresAreNamed) {
  struct Case {
    uint32_t value;
    const char* warning;  // a part of the one warning; nullptr for none
  };
  const Case cases[] = {
      {0, nullptr},
      {1, nullptr},
      {5, nullptr},
      {2, "sets bit 1 (2, the MFT camera option): Tessel stores it, but the driver does not read it"},
      {7, "the driver does not read it"},
      {8, "sets bits 0x8, which are no capture settings: the driver ignores the whole value and uses its default (2)"},
      {0x10003, "sets bits 0x10000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::vector<std::string> warnings = SettingsWarnings(c.value);
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty());
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
  }
}

TEST(CaptureOptions, TheBoardOptionsMustNameABoardOfTheProductLine) {
  const VideoInput k1080p60{true, 1920, 1080, false, 60, false};
  const VideoInput k2160p60{true, 3840, 2160, false, 60, false};
  const VideoInput k720p60{true, 1280, 720, false, 60, false};
  struct Case {
    std::vector<std::string> args;
    uint16_t deviceId;     // of the board chosen; 0 when refused
    unsigned family;
    unsigned videoInputs;
    VideoInput input1;    // input 1 as the run starts it: the board's default unless --input1 says otherwise
    const char* message;  // a part of the refusal
  };
  const Case cases[] = {
      {{"--family=1"}, 0x1101, 1, 2, k1080p60, ""},
      {{"--hardware-id=1106"}, 0x1106, 1, 1, k1080p60, ""},
      {{"--hardware-id=1103", "--input4=1280x720p60"}, 0x1103, 1, 4, k1080p60, ""},
      {{"--family=2"}, 0x1201, 2, 1, k2160p60, ""},
      {{"--hardware-id=1205"}, 0x1205, 2, 1, k2160p60, ""},
      {{"--family=2", "--input1=1280x720p60"}, 0x1201, 2, 1, k720p60, ""},
      {{"--hardware-id=1701"}, 0x1701, 7, 8, k1080p60, ""},
      {{"--hardware-id=1801"}, 0x1801, 8, 8, k1080p60, ""},
      {{"--hardware-id=1E7B:1701"}, 0, 0, 0, {}, "no board of the product line has device ID 1701 with that vendor ID"},
      {{"--hardware-id=2222"}, 0, 0, 0, {}, "--hardware-id: no board of the product line has device ID 2222"},
      {{"--family=3", "--hardware-id=1101"}, 0, 0, 0, {}, "--family 3 disagrees with --hardware-id, a board of family 1"},
      {{"--hardware-id=1106", "--input2=1280x720p60"}, 0, 0, 0, {},
       "--input2: board PCI\\VEN_1E7B&DEV_1106 has 1 video input"},
      {{"--input3-change=1s:nosignal"}, 0, 0, 0, {}, "--input3: board PCI\\VEN_1E7B&DEV_1101 has 2 video inputs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::string error;
    const std::optional<Options> options = Parse(c.args, &error);
    ASSERT_TRUE(options) << error;
    const std::optional<BoardPlan> board = ResolveBoard(*options, error);
    if (c.deviceId == 0) {
      EXPECT_FALSE(board);
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(board) << error;
    EXPECT_EQ(board->request.deviceId, c.deviceId);
    EXPECT_EQ(board->family, c.family);
    EXPECT_EQ(board->videoInputs, c.videoInputs);
    ASSERT_EQ(board->request.inputs.size(), c.videoInputs);
    if (c.videoInputs > 0) EXPECT_EQ(board->request.inputs[0], c.input1);
  }
}

// What --family picks where the other options leave it open: each family's demo board, its transport, its inputs and
// a preview its pins offer; a board named by its hardware ID starts plain (the YUY2 transport, input 1 the board's
// default, the others without signal) but keeps its family's preview.
TEST(CaptureOptions, EachFamilyHasItsDemoBoardInputsAndPreview) {
  const VideoInput kNoSignal{.signal = false};
  const VideoInput k1080p60{true, 1920, 1080, false, 60, false};
  const VideoInput k1080i60{true, 1920, 540, true, 60, false};
  const VideoInput k2160p30{true, 3840, 2160, false, 30, false};
  const VideoInput k2160p60{true, 3840, 2160, false, 60, false};
  const VideoInput k480i60{true, 720, 240, true, 60, false};
  const VideoInput k480p60{true, 720, 480, false, 60, false};
  const VideoInput k576p50{true, 720, 576, false, 50, false};
  const std::optional<FormatRequest> kHd{FormatRequest{PixelFormat::kNv12, FrameSize{1280, 720}, std::nullopt}};
  const std::optional<FormatRequest> kSd{FormatRequest{PixelFormat::kNv12, FrameSize{640, 480}, std::nullopt}};
  struct Case {
    std::vector<std::string> args;
    uint16_t deviceId;
    uint8_t transport;
    std::vector<VideoInput> inputs;
    std::optional<FormatRequest> preview;
    std::optional<uint32_t> settings = std::nullopt;
  };
  const Case cases[] = {
      {{"--family=1"}, 0x1101, 0, {k1080p60, kNoSignal}, kHd},
      {{"--family=2"}, 0x1201, 0, {k2160p60}, kHd},
      {{"--family=3"}, 0x1302, 0, {k480i60, k576p50, kNoSignal, k480p60}, kSd},
      {{"--family=3", "--input3=720x480p60", "--input4=nosignal", "--preview=none"},
       0x1302, 0, {k480i60, k576p50, k480p60, kNoSignal}, std::nullopt},
      {{"--hardware-id=1302"}, 0x1302, 0, {k480p60, kNoSignal, kNoSignal, kNoSignal}, kSd},
      {{"--hardware-id=1301", "--preview=yuy2:720x576"}, 0x1301, 0, {k480p60},
       FormatRequest{PixelFormat::kYuy2, FrameSize{720, 576}, std::nullopt}},
      {{"--hardware-id=1301"}, 0x1301, 0, {k480p60}, kSd},
      {{"--family=4"}, 0x1401, 0, {k1080p60, k1080p60}, kHd},
      // Family 5's demo board runs the 12-bit transport unless --transport names another.
      {{"--family=5"}, 0x1501, 1, {k2160p30, k1080p60, k1080i60, kNoSignal}, kHd},
      {{"--family=5", "--transport=10bit", "--input1=nosignal"}, 0x1501, 2, {kNoSignal, k1080p60, k1080i60, kNoSignal},
       kHd},
      {{"--family=5", "--transport=yuy2"}, 0x1501, 0, {k2160p30, k1080p60, k1080i60, kNoSignal}, kHd},
      {{"--hardware-id=1501"}, 0x1501, 0, {k1080p60, kNoSignal, kNoSignal, kNoSignal}, kHd},
      // Family 7's demo runs at a fixed frame rate unless --settings names another value.
      {{"--family=7"}, 0x1701, 0,
       {k1080p60, k1080i60, kNoSignal, VideoInput{true, 1280, 720, false, 60, false},
        VideoInput{true, 800, 600, false, 60, false}, VideoInput{true, 1024, 768, false, 60, false}, k576p50,
        VideoInput{true, 1920, 1080, false, 30, false}},
       std::nullopt, 1},
      {{"--family=7", "--settings=4"}, 0x1701, 0,
       {k1080p60, k1080i60, kNoSignal, VideoInput{true, 1280, 720, false, 60, false},
        VideoInput{true, 800, 600, false, 60, false}, VideoInput{true, 1024, 768, false, 60, false}, k576p50,
        VideoInput{true, 1920, 1080, false, 30, false}},
       std::nullopt, 4},
      // A board named by its hardware ID starts plain, with no preview where its family's filters have none.
      {{"--hardware-id=1701"}, 0x1701, 0,
       {k1080p60, kNoSignal, kNoSignal, kNoSignal, kNoSignal, kNoSignal, kNoSignal, kNoSignal}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::string error;
    const std::optional<Options> options = Parse(c.args, &error);
    ASSERT_TRUE(options) << error;
    const std::optional<BoardPlan> board = ResolveBoard(*options, error);
    ASSERT_TRUE(board) << error;
    EXPECT_EQ(board->request.deviceId, c.deviceId);
    EXPECT_EQ(board->request.transport, c.transport);
    EXPECT_EQ(board->request.inputs, c.inputs);
    EXPECT_EQ(board->preview, c.preview);
    EXPECT_EQ(board->settings, c.settings);
  }
}

}  // namespace
}  // namespace capture_tool
