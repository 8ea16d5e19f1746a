// Malformed and edge requests from the application side to a family-1 board's video and audio filters, their pins
// and a clock, each with the status it must come back with: property requests (clock, audio, private and picture
// sets, node requests), intersection lists whose counts disagree with their lengths, pin creations with formats whose
// fields disagree, too many instances, and reads in every state and with several headers. A refused request writes
// nothing into the buffers it was given and leaves the pool as it found it.
#include <windows.h>
#include <setupapi.h>
#include <ks.h>
#include <ksmedia.h>

#include <gtest/gtest.h>

#include <limits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/reliability/pool_probe.h"
#include "tests/reliability/reliability_rig.h"
#include "tests/reliability/request_checks.h"
#include "tests/reliability/scenario_steps.h"

namespace {

using namespace reliability;

// {B3D810E2-290F-491D-B27C-732D8919BF54}: the driver's private set, as Tessel declares it.
const GUID kCaptureSettingsSet = {0xB3D810E2, 0x290F, 0x491D, {0xB2, 0x7C, 0x73, 0x2D, 0x89, 0x19, 0xBF, 0x54}};
// {45FFAAA0-6E1B-11D0-BCF2-444553540000}: the audio property set of volume and mute nodes.
const GUID kAudioSet = {0x45FFAAA0, 0x6E1B, 0x11D0, {0xBC, 0xF2, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// Items of kAudioSet. The audio rows of kPropertyCases send them both plainly and with the node
// flag, and none of those rows expects a value back.
constexpr ULONG kAudioVolumeLevel = 4;
constexpr ULONG kAudioMute = 3;
// Items of kCaptureSettingsSet. Only kChannelInfo is expected to answer, with 16 bytes; the rows
// for the other two expect ERROR_NOT_FOUND, so they pin down that an item missing from a known set
// is told apart from an unknown set.
constexpr ULONG kChannelInfo = 0;
constexpr ULONG kInputResolution = 1;
constexpr ULONG kDefaultSettings = 2;
constexpr ULONG kGet = KSPROPERTY_TYPE_GET;
constexpr ULONG kSet = KSPROPERTY_TYPE_SET;
constexpr ULONG kNode = KSPROPERTY_TYPE_TOPOLOGY;
constexpr ULONG kPropertyBytes = sizeof(KSPROPERTY);
constexpr ULONG kInstanceBytes = sizeof(KSP_NODE);  // KSPROPERTY and a node or pin id, as KSP_NODE and KSP_PIN
// The request itself has the size of the whole picture control structure, value words included. A
// request of just kPropertyBytes is therefore too short for these controls, although it suffices
// for the clock and private sets.
constexpr ULONG kProcAmpBytes = sizeof(KSPROPERTY_VIDEOPROCAMP_S);
constexpr LONG kWidth = 640;
constexpr LONG kHeight = 480;
// YUY2 packs two bytes per pixel: 640 x 480 x 2 = 614400 bytes. The creation, refused-read and
// extent cases are built as small distances from this number.
constexpr ULONG kYuy2Image = kWidth * kHeight * 2;
constexpr ULONG kVideoHeaderSize = sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO);  // what the video pins ask for
constexpr ULONG kAudioUnit = 960;  // 5 ms of 48 kHz stereo 16-bit PCM

// KSPROPERTY, KSPIN_INTERFACE and KSPIN_MEDIUM are all typedefs of KSIDENTIFIER, so this one
// helper fills property requests as well as the interface and medium of a pin connection. The
// flags are left at 0 for those last two.
KSIDENTIFIER Identifier(const GUID& set, ULONG id, ULONG flags = 0) {
  KSIDENTIFIER identifier{};
  identifier.Set = set;
  identifier.Id = id;
  identifier.Flags = flags;
  return identifier;
}

// The order matters: PropertyRequestsOfEverySet uses the numeric value as an index into its array
// of handles. A new target, or a changed order, must be matched there.
enum class Target { kVideoFilter, kVideoPin, kAudioFilter, kAudioPin, kClock };

// One board with a video input and a line input, its video filter and first audio filter open.
class RequestStatus : public ::testing::Test {
 protected:
  // Each step depends on the one before: the board must be started before its filters can be
  // opened, and the formats come from intersections asked of the open filters. GoogleTest skips
  // the test body after a failed ASSERT here but still calls TearDown, which therefore has to cope
  // with a fixture that is only partly built.
  void SetUp() override {
    board_ = rig_.Plug({.deviceId = kSingleLineInBoard, .width = kWidth, .height = kHeight});
    ASSERT_TRUE(rig_.Start(board_));
    video_ = OpenFilterOf(rig_.DevInst(board_), KSCATEGORY_VIDEO, L"hdvideo1");
    audio_ = OpenFilterOf(rig_.DevInst(board_), KSCATEGORY_AUDIO, L"hdaudio1");
    ASSERT_NE(video_, INVALID_HANDLE_VALUE);
    ASSERT_NE(audio_, INVALID_HANDLE_VALUE);
    // The range's own size, 640x480, is asked for with 16 bits per pixel and the YUY2 code. The
    // result is a whole KSDATAFORMAT with its video info, kept as the known good format that the
    // tests copy and then alter.
    videoFormat_ = IntersectRange(video_, 0, VideoRangeOf(video_, 0, 16, kFourccYuy2, kWidth, kHeight));
    audioFormat_ = IntersectRange(audio_, 0, FirstDataRange(audio_, 0));
    ASSERT_FALSE(videoFormat_.empty());
    ASSERT_FALSE(audioFormat_.empty());
  }
  void TearDown() override {
    // Handles that were never opened, or that a test closed itself, hold INVALID_HANDLE_VALUE and
    // are skipped. A test that closes video_ or audio_ must put that value back, or the handle is
    // closed twice.
    for (HANDLE handle : {video_, audio_})
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }

  HANDLE Filter(Target target) const {
    // The two audio targets give the audio filter and everything else the video filter. kClock
    // falls under the latter, which agrees with the clock of the property test being created from
    // video_.
    return target == Target::kAudioFilter || target == Target::kAudioPin ? audio_ : video_;
  }
  const KSDATAFORMAT* Format(Target target) const {
    // The pointer refers into the fixture's vector and is valid only while that vector is left
    // alone. Callers that want a variant copy it first, as RequestFor does, so that one case
    // cannot change the format of the next.
    return reinterpret_cast<const KSDATAFORMAT*>((Filter(target) == audio_ ? audioFormat_ : videoFormat_).data());
  }
  // A capture pin of the target's filter in STOP; nullptr when it could not be created.
  HANDLE CreateCapturePin(Target target) const {
    // Pin 0 is the capture pin on both filters. The caller owns the handle and closes it; refusal
    // gives nullptr rather than INVALID_HANDLE_VALUE, so the two kinds of handle in these tests
    // are checked against different values.
    HANDLE pin = nullptr;
    return ks_app::CreatePin(Filter(target), 0, Format(target), &pin) == ERROR_SUCCESS ? pin : nullptr;
  }

  ReliabilityRig rig_;
  int board_ = 0;
  HANDLE video_ = INVALID_HANDLE_VALUE;
  HANDLE audio_ = INVALID_HANDLE_VALUE;
  // Formats are held in 64-bit words because KSDATAFORMAT needs 8-byte alignment. The vector's
  // length is thus a count of words; the length in bytes is the FormatSize stored inside.
  std::vector<uint64_t> videoFormat_;
  std::vector<uint64_t> audioFormat_;
};

// One row is one request: where it goes, what it claims to be, how many bytes are sent and
// offered, and the answer expected. requestBytes and valueBytes are only claims about length, so a
// short request still has a full zeroed buffer behind it.
struct PropertyCase {
  const char* name;
  Target target;
  GUID set;
  ULONG id;
  ULONG flags;
  ULONG requestBytes;  // of the KSPROPERTY and what follows it
  ULONG instance;      // the node or pin id after the KSPROPERTY, when the request is long enough to hold one
  ULONG valueBytes;
  // The Win32 error and the byte count must both match. A size query shows why both are needed: it
  // fails with ERROR_MORE_DATA yet reports the size, while other refusals report 0. kAnySize
  // stands in where the size is not fixed by the test.
  DWORD error;
  DWORD returned;
};

// The rows follow a pattern. For an 8-byte clock time, 8 bytes offered succeed, 7 give
// ERROR_INSUFFICIENT_BUFFER with 0 returned, and 0 give ERROR_MORE_DATA with 8 returned. An object
// that lacks the set answers ERROR_SET_NOT_FOUND, a known set without the item ERROR_NOT_FOUND,
// and a served item asked in the wrong direction ERROR_INVALID_FUNCTION. Every row with the node
// flag expects ERROR_NOT_FOUND, whatever its set. A request too short for its item gives
// ERROR_INVALID_USER_BUFFER.
const PropertyCase kPropertyCases[] = {
    // Clocks: the class driver's own set, GET only.
    {"clock time", Target::kClock, KSPROPSETID_Clock, KSPROPERTY_CLOCK_TIME, kGet, kPropertyBytes, 0, 8, ERROR_SUCCESS, 8},
    {"clock time, value one byte short", Target::kClock, KSPROPSETID_Clock, KSPROPERTY_CLOCK_TIME, kGet, kPropertyBytes, 0, 7,
     ERROR_INSUFFICIENT_BUFFER, 0},
    {"clock time, size query", Target::kClock, KSPROPSETID_Clock, KSPROPERTY_CLOCK_TIME, kGet, kPropertyBytes, 0, 0,
     ERROR_MORE_DATA, 8},
    {"clock time set", Target::kClock, KSPROPSETID_Clock, KSPROPERTY_CLOCK_TIME, kSet, kPropertyBytes, 0, 8,
     ERROR_INVALID_FUNCTION, 0},
    {"clock correlated time", Target::kClock, KSPROPSETID_Clock, KSPROPERTY_CLOCK_CORRELATEDTIME, kGet, kPropertyBytes, 0,
     sizeof(KSCORRELATED_TIME), ERROR_SUCCESS, sizeof(KSCORRELATED_TIME)},
    {"clock resolution into a larger buffer", Target::kClock, KSPROPSETID_Clock, KSPROPERTY_CLOCK_RESOLUTION, kGet,
     kPropertyBytes, 0, 64, ERROR_SUCCESS, sizeof(KSRESOLUTION)},
    {"clock state", Target::kClock, KSPROPSETID_Clock, KSPROPERTY_CLOCK_STATE, kGet, kPropertyBytes, 0, 4, ERROR_SUCCESS, 4},
    {"clock item past the set", Target::kClock, KSPROPSETID_Clock, 40, kGet, kPropertyBytes, 0, 8, ERROR_NOT_FOUND, 0},
    {"clock request shorter than a property", Target::kClock, KSPROPSETID_Clock, KSPROPERTY_CLOCK_TIME, kGet, 20, 0, 8,
     ERROR_INVALID_USER_BUFFER, 0},
    {"clock basic support, access flags", Target::kClock, KSPROPSETID_Clock, KSPROPERTY_CLOCK_TIME,
     KSPROPERTY_TYPE_BASICSUPPORT, kPropertyBytes, 0, 4, ERROR_SUCCESS, 4},
    {"clock time of a node", Target::kClock, KSPROPSETID_Clock, KSPROPERTY_CLOCK_TIME, kGet | kNode, kInstanceBytes, 0, 8,
     ERROR_NOT_FOUND, 0},
    {"pin set on a clock", Target::kClock, KSPROPSETID_Pin, KSPROPERTY_PIN_CTYPES, kGet, kPropertyBytes, 0, 4,
     ERROR_SET_NOT_FOUND, 0},
    {"clock set on a filter", Target::kVideoFilter, KSPROPSETID_Clock, KSPROPERTY_CLOCK_TIME, kGet, kPropertyBytes, 0, 8,
     ERROR_SET_NOT_FOUND, 0},
    {"clock set on a pin", Target::kVideoPin, KSPROPSETID_Clock, KSPROPERTY_CLOCK_TIME, kGet, kPropertyBytes, 0, 8,
     ERROR_SET_NOT_FOUND, 0},
    // Audio filters and pins: no set of their own; their volume and mute nodes have no properties.
    {"audio set on the audio filter", Target::kAudioFilter, kAudioSet, kAudioVolumeLevel, kGet, kInstanceBytes, 1, 4,
     ERROR_SET_NOT_FOUND, 0},
    {"volume of the volume node", Target::kAudioFilter, kAudioSet, kAudioVolumeLevel, kGet | kNode, kInstanceBytes, 1, 4,
     ERROR_NOT_FOUND, 0},
    {"mute of the mute node", Target::kAudioFilter, kAudioSet, kAudioMute, kGet | kNode, kInstanceBytes, 2, 4,
     ERROR_NOT_FOUND, 0},
    {"volume of the node past the last", Target::kAudioFilter, kAudioSet, kAudioVolumeLevel, kGet | kNode, kInstanceBytes,
     3, 4, ERROR_NOT_FOUND, 0},
    {"volume of node 0xFFFFFFFF", Target::kAudioFilter, kAudioSet, kAudioVolumeLevel, kSet | kNode, kInstanceBytes,
     0xFFFFFFFF, 4, ERROR_NOT_FOUND, 0},
    {"node request without its node id", Target::kAudioFilter, kAudioSet, kAudioVolumeLevel, kGet | kNode, kPropertyBytes,
     0, 4, ERROR_NOT_FOUND, 0},
    {"audio set on the audio pin", Target::kAudioPin, kAudioSet, kAudioVolumeLevel, kGet, kInstanceBytes, 1, 4,
     ERROR_SET_NOT_FOUND, 0},
    {"volume node through the audio pin", Target::kAudioPin, kAudioSet, kAudioVolumeLevel, kGet | kNode, kInstanceBytes, 1,
     4, ERROR_NOT_FOUND, 0},
    {"audio set on the video filter", Target::kVideoFilter, kAudioSet, kAudioVolumeLevel, kGet, kInstanceBytes, 0, 4,
     ERROR_SET_NOT_FOUND, 0},
    {"pin factories of the audio filter", Target::kAudioFilter, KSPROPSETID_Pin, KSPROPERTY_PIN_CTYPES, kGet,
     kPropertyBytes, 0, 4, ERROR_SUCCESS, 4},
    {"instances of a pin the audio filter lacks", Target::kAudioFilter, KSPROPSETID_Pin, KSPROPERTY_PIN_CINSTANCES, kGet,
     kInstanceBytes, 2, sizeof(KSPIN_CINSTANCES), ERROR_INVALID_PARAMETER, 0},
    {"instances without the pin id", Target::kAudioFilter, KSPROPSETID_Pin, KSPROPERTY_PIN_CINSTANCES, kGet,
     kPropertyBytes, 0, sizeof(KSPIN_CINSTANCES), ERROR_INVALID_USER_BUFFER, 0},
    {"picture controls on the audio filter", Target::kAudioFilter, PROPSETID_VIDCAP_VIDEOPROCAMP,
     KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, kGet, kProcAmpBytes, 0, kProcAmpBytes, ERROR_SET_NOT_FOUND, 0},
    {"private set on the audio filter", Target::kAudioFilter, kCaptureSettingsSet, kChannelInfo, kGet, kPropertyBytes, 0,
     16, ERROR_SET_NOT_FOUND, 0},
    {"audio pin header size", Target::kAudioPin, KSPROPSETID_StreamInterface, KSPROPERTY_STREAMINTERFACE_HEADERSIZE, kGet,
     kPropertyBytes, 0, 4, ERROR_SUCCESS, 4},
    // Picture controls of the video filter.
    {"brightness", Target::kVideoFilter, PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, kGet,
     kProcAmpBytes, 0, kProcAmpBytes, ERROR_SUCCESS, kProcAmpBytes},
    {"brightness, request without its value words", Target::kVideoFilter, PROPSETID_VIDCAP_VIDEOPROCAMP,
     KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, kGet, kPropertyBytes, 0, kProcAmpBytes, ERROR_INVALID_USER_BUFFER, 0},
    {"brightness, value one byte short", Target::kVideoFilter, PROPSETID_VIDCAP_VIDEOPROCAMP,
     KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, kGet, kProcAmpBytes, 0, kProcAmpBytes - 1, ERROR_INSUFFICIENT_BUFFER, 0},
    {"brightness, size query", Target::kVideoFilter, PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS,
     kGet, kProcAmpBytes, 0, 0, ERROR_MORE_DATA, kProcAmpBytes},
    {"picture control the filter lacks", Target::kVideoFilter, PROPSETID_VIDCAP_VIDEOPROCAMP,
     KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE, kGet, kProcAmpBytes, 0, kProcAmpBytes, ERROR_NOT_FOUND, 0},
    {"sharpness basic support, access flags", Target::kVideoFilter, PROPSETID_VIDCAP_VIDEOPROCAMP,
     KSPROPERTY_VIDEOPROCAMP_SHARPNESS, KSPROPERTY_TYPE_BASICSUPPORT, kProcAmpBytes, 0, 4, ERROR_SUCCESS, 4},
    {"hue basic support, size query", Target::kVideoFilter, PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_HUE,
     KSPROPERTY_TYPE_BASICSUPPORT, kProcAmpBytes, 0, 0, ERROR_MORE_DATA, kAnySize},
    {"contrast default values", Target::kVideoFilter, PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_CONTRAST,
     KSPROPERTY_TYPE_DEFAULTVALUES, kProcAmpBytes, 0, 256, ERROR_SUCCESS, kAnySize},
    {"brightness with no request kind", Target::kVideoFilter, PROPSETID_VIDCAP_VIDEOPROCAMP,
     KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, 0, kProcAmpBytes, 0, kProcAmpBytes, ERROR_INVALID_PARAMETER, 0},
    {"brightness get and set at once", Target::kVideoFilter, PROPSETID_VIDCAP_VIDEOPROCAMP,
     KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, kGet | kSet, kProcAmpBytes, 0, kProcAmpBytes, ERROR_INVALID_PARAMETER, 0},
    {"brightness of a node", Target::kVideoFilter, PROPSETID_VIDCAP_VIDEOPROCAMP, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS,
     kGet | kNode, kProcAmpBytes, 0, kProcAmpBytes, ERROR_NOT_FOUND, 0},
    {"picture controls on the video pin", Target::kVideoPin, PROPSETID_VIDCAP_VIDEOPROCAMP,
     KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, kGet, kProcAmpBytes, 0, kProcAmpBytes, ERROR_SET_NOT_FOUND, 0},
    // The private set: channel information only, GET only.
    {"channel info", Target::kVideoFilter, kCaptureSettingsSet, kChannelInfo, kGet, kPropertyBytes, 0, 16, ERROR_SUCCESS, 16},
    {"channel info, value one byte short", Target::kVideoFilter, kCaptureSettingsSet, kChannelInfo, kGet, kPropertyBytes,
     0, 15, ERROR_INSUFFICIENT_BUFFER, 0},
    {"channel info, size query", Target::kVideoFilter, kCaptureSettingsSet, kChannelInfo, kGet, kPropertyBytes, 0, 0,
     ERROR_MORE_DATA, 16},
    {"channel info set", Target::kVideoFilter, kCaptureSettingsSet, kChannelInfo, kSet, kPropertyBytes, 0, 16,
     ERROR_INVALID_FUNCTION, 0},
    {"input resolution, which no board family serves", Target::kVideoFilter, kCaptureSettingsSet, kInputResolution, kGet,
     kPropertyBytes, 0, 16, ERROR_NOT_FOUND, 0},
    {"default settings, which family 1 has not", Target::kVideoFilter, kCaptureSettingsSet, kDefaultSettings, kGet,
     kPropertyBytes, 0, 4, ERROR_NOT_FOUND, 0},
    {"channel info of a node", Target::kVideoFilter, kCaptureSettingsSet, kChannelInfo, kGet | kNode, kInstanceBytes, 0, 16,
     ERROR_NOT_FOUND, 0},
    {"private set on the video pin", Target::kVideoPin, kCaptureSettingsSet, kChannelInfo, kGet, kPropertyBytes, 0, 16,
     ERROR_SET_NOT_FOUND, 0},
    // The class driver's sets of filters and pins.
    {"data ranges of a pin the video filter lacks", Target::kVideoFilter, KSPROPSETID_Pin, KSPROPERTY_PIN_DATARANGES, kGet,
     kInstanceBytes, 2, 4096, ERROR_INVALID_PARAMETER, 0},
    {"component id", Target::kVideoFilter, KSPROPSETID_General, KSPROPERTY_GENERAL_COMPONENTID, kGet, kPropertyBytes, 0,
     sizeof(KSCOMPONENTID), ERROR_SUCCESS, sizeof(KSCOMPONENTID)},
    {"video pin state", Target::kVideoPin, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_STATE, kGet, kPropertyBytes, 0, 4,
     ERROR_SUCCESS, 4},
    {"video pin state set to a word that is no state", Target::kVideoPin, KSPROPSETID_Connection,
     KSPROPERTY_CONNECTION_STATE, kSet, kPropertyBytes, 0, 4, ERROR_INVALID_PARAMETER, 0},
    {"video pin format, size query", Target::kVideoPin, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT, kGet,
     kPropertyBytes, 0, 0, ERROR_MORE_DATA, sizeof(KSDATAFORMAT) + sizeof(KS_VIDEOINFOHEADER)},
    {"video pin format into its header's size", Target::kVideoPin, KSPROPSETID_Connection,
     KSPROPERTY_CONNECTION_DATAFORMAT, kGet, kPropertyBytes, 0, sizeof(KSDATAFORMAT), ERROR_INSUFFICIENT_BUFFER, 0},
    {"video pin header size", Target::kVideoPin, KSPROPSETID_StreamInterface, KSPROPERTY_STREAMINTERFACE_HEADERSIZE, kGet,
     kPropertyBytes, 0, 4, ERROR_SUCCESS, 4},
    {"video pin allocator framing", Target::kVideoPin, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_ALLOCATORFRAMING_EX,
     kGet, kPropertyBytes, 0, 4096, ERROR_SUCCESS, kAnySize},
    {"master clock get", Target::kVideoPin, KSPROPSETID_Stream, KSPROPERTY_STREAM_MASTERCLOCK, kGet, kPropertyBytes, 0,
     sizeof(HANDLE), ERROR_INVALID_FUNCTION, 0},
    {"master clock set to a handle that is no clock", Target::kVideoPin, KSPROPSETID_Stream, KSPROPERTY_STREAM_MASTERCLOCK,
     kSet, kPropertyBytes, 0, sizeof(HANDLE), ERROR_INVALID_HANDLE, 0},
    {"pin set on the video pin", Target::kVideoPin, KSPROPSETID_Pin, KSPROPERTY_PIN_CTYPES, kGet, kPropertyBytes, 0, 4,
     ERROR_SET_NOT_FOUND, 0},
};

TEST_F(RequestStatus, PropertyRequestsOfEverySet) {
  // Both pins are created once and no row moves them out of STOP, so the rows about pins describe
  // stopped pins. Rows share these objects, which is acceptable because none of them is expected
  // to change a setting: each SET in the table is refused.
  HANDLE videoPin = CreateCapturePin(Target::kVideoPin);
  HANDLE audioPin = CreateCapturePin(Target::kAudioPin);
  ASSERT_NE(videoPin, nullptr);
  ASSERT_NE(audioPin, nullptr);
  HANDLE clock = nullptr;
  KSCLOCK_CREATE create{0};
  ASSERT_EQ(KsCreateClock(video_, &create, &clock), static_cast<DWORD>(ERROR_SUCCESS));
  // Indexed by Target, so the order here must repeat the enum's: video filter, video pin, audio
  // filter, audio pin, clock.
  const HANDLE objects[] = {video_, videoPin, audio_, audioPin, clock};

  for (const PropertyCase& c : kPropertyCases) {
    SCOPED_TRACE(c.name);
    // 64 zeroed, 8-byte aligned bytes hold the largest request of the table, the picture control
    // structure. Starting from zero in each round keeps a former row's words out of a request that
    // sends more than its KSPROPERTY.
    uint64_t request[8] = {};
    auto* property = reinterpret_cast<KSPROPERTY*>(request);
    property->Set = c.set;
    property->Id = c.id;
    property->Flags = c.flags;
    // The id is written whether or not the row sends it: with requestBytes at kPropertyBytes it
    // lies just past the end of what is sent. KSP_NODE and KSP_PIN keep their id at the same
    // place, so this also fills the pin id.
    reinterpret_cast<KSP_NODE*>(request)->NodeId = c.instance;
    // The test puts nothing into the buffer, so a SET row sends whatever PatternBuffer holds from
    // its construction. That is how the rows for a state that is no state and a handle that is no
    // clock get their bad values.
    PatternBuffer value(c.valueBytes);
    const Reply reply = SendProperty(objects[static_cast<int>(c.target)], request, c.requestBytes, value);
    EXPECT_TRUE(AnsweredWith(reply, c.error, c.returned, value));
  }
  CloseHandle(clock);
  CloseHandle(audioPin);
  CloseHandle(videoPin);
}

// The request of a data intersection: KSP_PIN, the KSMULTIPLE_ITEM and its ranges, and the bytes sent.
struct IntersectionRequest {
  // 2048 zeroed bytes, aligned for the structures laid over them. Append does not check the room
  // left, so the ranges of one request have to fit. The zeros also make pin 0 the default.
  std::vector<uint64_t> storage = std::vector<uint64_t>(256);
  // The number of bytes that will be sent, kept apart from the list's own Size so that a case can
  // make the two disagree. It starts by covering the pin request and the list header, and Append
  // moves it on.
  ULONG length = sizeof(KSP_PIN) + sizeof(KSMULTIPLE_ITEM);

  KSP_PIN& Pin() { return *reinterpret_cast<KSP_PIN*>(storage.data()); }
  KSMULTIPLE_ITEM& List() { return *reinterpret_cast<KSMULTIPLE_ITEM*>(&Pin() + 1); }
  // The offset is in bytes from the end of the list header. KSP_PIN and KSMULTIPLE_ITEM are 32 and
  // 8 bytes, so the first range starts at byte 40 and is 8-byte aligned.
  KSDATARANGE& Range(ULONG offset) {
    return *reinterpret_cast<KSDATARANGE*>(reinterpret_cast<uint8_t*>(&List() + 1) + offset);
  }
  KS_DATARANGE_VIDEO& Video() { return reinterpret_cast<KS_DATARANGE_VIDEO&>(Range(0)); }
  KSDATARANGE_AUDIO& Audio() { return reinterpret_cast<KSDATARANGE_AUDIO&>(Range(0)); }
  // Appends a range to the list, 8-byte aligned, and counts it.
  void Append(const std::vector<uint64_t>& range) {
    // The range states its own length in FormatSize; the vector may be longer by its padding. The
    // list header must already hold its own size and a count of 0, since Size and Count are only
    // added to here and start out as zero in the storage.
    const ULONG bytes = reinterpret_cast<const KSDATARANGE*>(range.data())->FormatSize;
    std::memcpy(reinterpret_cast<uint8_t*>(storage.data()) + length, range.data(), bytes);
    // Rounds up to the next multiple of 8: 82 bytes take 88, while 88 stay 88. FormatSize keeps
    // the unpadded length, so a reader of the list has to round in the same way to find the next
    // range. Size and length grow by the same amount, which keeps the request consistent until a
    // case alters it.
    const ULONG aligned = (bytes + 7) & ~7u;
    List().Size += aligned;
    List().Count += 1;
    length += aligned;
  }
};

struct IntersectionCase {
  const char* name;
  Target filter;
  // Applied to a complete and valid request, so each case departs from it in the one respect its
  // name gives. A plain function pointer suffices because the lambdas capture nothing.
  void (*change)(IntersectionRequest&);
  ULONG valueBytes;
  DWORD error;
  DWORD returned;
};

void Unchanged(IntersectionRequest&) {}

constexpr ULONG kVideoFormatBytes = sizeof(KSDATAFORMAT) + sizeof(KS_VIDEOINFOHEADER);  // 152
constexpr ULONG kAudioFormatBytes = sizeof(KSDATAFORMAT_WAVEFORMATEX);                  // 82

// Two refusals are kept apart. A list whose count, sizes or length contradict each other gives
// ERROR_INVALID_PARAMETER, whereas a well-formed list in which nothing fits gives ERROR_NO_MATCH;
// an empty list counts as the latter. A FormatSize one below a KSDATARANGE is thus invalid, but an
// audio range of exactly that size merely matches nothing. A request too short for the list header
// itself gives ERROR_INVALID_USER_BUFFER. Frame interval 0 is invalid, while 1 is accepted.
const IntersectionCase kIntersectionCases[] = {
    {"one video range", Target::kVideoFilter, Unchanged, 4096, ERROR_SUCCESS, kVideoFormatBytes},
    {"size query", Target::kVideoFilter, Unchanged, 0, ERROR_MORE_DATA, kVideoFormatBytes},
    {"value one byte short", Target::kVideoFilter, Unchanged, kVideoFormatBytes - 1, ERROR_INSUFFICIENT_BUFFER, 0},
    {"count of two, length of one", Target::kVideoFilter, [](IntersectionRequest& r) { r.List().Count = 2; }, 4096,
     ERROR_INVALID_PARAMETER, 0},
    {"count of 0xFFFFFFFF", Target::kVideoFilter, [](IntersectionRequest& r) { r.List().Count = 0xFFFFFFFF; }, 4096,
     ERROR_INVALID_PARAMETER, 0},
    {"count of none", Target::kVideoFilter, [](IntersectionRequest& r) { r.List().Count = 0; }, 4096, ERROR_NO_MATCH, 0},
    {"list size past the request", Target::kVideoFilter, [](IntersectionRequest& r) { r.List().Size += 8; }, 4096,
     ERROR_INVALID_PARAMETER, 0},
    {"list size below its own header", Target::kVideoFilter, [](IntersectionRequest& r) { r.List().Size = 4; }, 4096,
     ERROR_INVALID_PARAMETER, 0},
    {"list size cutting the range", Target::kVideoFilter, [](IntersectionRequest& r) { r.List().Size -= 8; }, 4096,
     ERROR_INVALID_PARAMETER, 0},
    {"range size past the list", Target::kVideoFilter, [](IntersectionRequest& r) { r.Range(0).FormatSize += 8; }, 4096,
     ERROR_INVALID_PARAMETER, 0},
    {"range size below a data range", Target::kVideoFilter,
     [](IntersectionRequest& r) { r.Range(0).FormatSize = sizeof(KSDATARANGE) - 1; }, 4096, ERROR_INVALID_PARAMETER, 0},
    {"request cut inside the list header", Target::kVideoFilter,
     [](IntersectionRequest& r) { r.length = sizeof(KSP_PIN) + 4; }, 4096, ERROR_INVALID_USER_BUFFER, 0},
    {"request cut inside the range", Target::kVideoFilter, [](IntersectionRequest& r) { r.length -= 100; }, 4096,
     ERROR_INVALID_PARAMETER, 0},
    {"a pin the filter lacks", Target::kVideoFilter, [](IntersectionRequest& r) { r.Pin().PinId = 2; }, 4096,
     ERROR_INVALID_PARAMETER, 0},
    {"video range one byte short", Target::kVideoFilter,
     [](IntersectionRequest& r) { r.Range(0).FormatSize = sizeof(KS_DATARANGE_VIDEO) - 1; }, 4096, ERROR_NO_MATCH, 0},
    {"bitmap header size past the range", Target::kVideoFilter,
     [](IntersectionRequest& r) { r.Video().VideoInfoHeader.bmiHeader.biSize = 0xFFFFFFF0; }, 4096,
     ERROR_INVALID_PARAMETER, 0},
    {"frame interval 0", Target::kVideoFilter,
     [](IntersectionRequest& r) { r.Video().VideoInfoHeader.AvgTimePerFrame = 0; }, 4096, ERROR_INVALID_PARAMETER, 0},
    {"frame interval 1", Target::kVideoFilter,
     [](IntersectionRequest& r) { r.Video().VideoInfoHeader.AvgTimePerFrame = 1; }, 4096, ERROR_SUCCESS,
     kVideoFormatBytes},
    {"a variable-size video range", Target::kVideoFilter,
     [](IntersectionRequest& r) { r.Video().bFixedSizeSamples = FALSE; }, 4096, ERROR_NO_MATCH, 0},
    {"one PCM range", Target::kAudioFilter, Unchanged, 4096, ERROR_SUCCESS, kAudioFormatBytes},
    {"PCM range of 44.1 kHz only", Target::kAudioFilter,
     [](IntersectionRequest& r) { r.Audio().MinimumSampleFrequency = r.Audio().MaximumSampleFrequency = 44100; }, 4096,
     ERROR_NO_MATCH, 0},
    {"PCM range of one channel", Target::kAudioFilter, [](IntersectionRequest& r) { r.Audio().MaximumChannels = 1; }, 4096,
     ERROR_NO_MATCH, 0},
    {"PCM range of 8 bits only", Target::kAudioFilter,
     [](IntersectionRequest& r) { r.Audio().MinimumBitsPerSample = r.Audio().MaximumBitsPerSample = 8; }, 4096,
     ERROR_NO_MATCH, 0},
    {"audio range of a bare data range's size", Target::kAudioFilter,
     [](IntersectionRequest& r) { r.Range(0).FormatSize = sizeof(KSDATARANGE); }, 4096, ERROR_NO_MATCH, 0},
    {"PCM range, value one byte short", Target::kAudioFilter, Unchanged, kAudioFormatBytes - 1,
     ERROR_INSUFFICIENT_BUFFER, 0},
    {"PCM range past the list", Target::kAudioFilter, [](IntersectionRequest& r) { r.Range(0).FormatSize += 8; }, 4096,
     ERROR_INVALID_PARAMETER, 0},
};

// Builds a fresh request for every case, appends one genuine range of the filter concerned, lets
// the case spoil it, and sends what results. The ranges are fetched once and copied by Append, so
// spoiling a request leaves the source range intact.
TEST_F(RequestStatus, IntersectionListsWhoseCountsDisagreeWithTheirLength) {
  const std::vector<uint64_t> videoRange = VideoRangeOf(video_, 0, 16, kFourccYuy2, kWidth, kHeight);
  const std::vector<uint64_t> audioRange = FirstDataRange(audio_, 0);
  for (const IntersectionCase& c : kIntersectionCases) {
    SCOPED_TRACE(c.name);
    IntersectionRequest request;
    request.Pin().Property = Identifier(KSPROPSETID_Pin, KSPROPERTY_PIN_DATAINTERSECTION, kGet);
    // Size counts the list header too, so an empty list has a Size of 8 rather than 0. Append
    // relies on this starting value.
    request.List() = KSMULTIPLE_ITEM{sizeof(KSMULTIPLE_ITEM), 0};
    request.Append(c.filter == Target::kAudioFilter ? audioRange : videoRange);
    // Must come after Append: the changes adjust values such as Size and FormatSize relative to
    // what Append wrote, and Append would otherwise overwrite or add to them.
    c.change(request);
    PatternBuffer value(c.valueBytes);
    EXPECT_TRUE(AnsweredWith(SendProperty(Filter(c.filter), request.storage.data(), request.length, value), c.error,
                             c.returned, value));
  }
}

TEST_F(RequestStatus, AListWhoseFirstRangeMatchesNothingIsAnsweredFromTheNext) {
  IntersectionRequest request;
  request.Pin().Property = Identifier(KSPROPSETID_Pin, KSPROPERTY_PIN_DATAINTERSECTION, kGet);
  request.List() = KSMULTIPLE_ITEM{sizeof(KSMULTIPLE_ITEM), 0};
  // An audio range can never fit the video pin, so the filter has to step over it by its
  // FormatSize, rounded up to 8, to reach the RGB32 range behind it. A wrong step would misread
  // the second range.
  request.Append(FirstDataRange(audio_, 0));
  request.Append(VideoRangeOf(video_, 0, 32, 0, kWidth, kHeight));
  PatternBuffer value(4096);
  const Reply reply = SendProperty(video_, request.storage.data(), request.length, value);
  ASSERT_TRUE(AnsweredWith(reply, ERROR_SUCCESS, kVideoFormatBytes, value));
  // The video info follows the fixed KSDATAFORMAT header directly. Checking 32 bits and 640 x 480
  // x 4 = 1228800 bytes shows that the answer came from the second range and not from a default
  // YUY2 format.
  const auto* info = reinterpret_cast<const KS_VIDEOINFOHEADER*>(value.Data() + sizeof(KSDATAFORMAT));
  EXPECT_EQ(info->bmiHeader.biBitCount, 32);
  EXPECT_EQ(info->bmiHeader.biSizeImage, static_cast<DWORD>(kWidth * kHeight * 4));
}

// The width and height of a caller's range pass through the intersection; an image size that does not fit in 32 bits
// must not come back wrapped.
TEST_F(RequestStatus, DISABLED_AnIntersectionWhoseImageSizeOverflowsIsRefused) {
  IntersectionRequest request;
  request.Pin().Property = Identifier(KSPROPSETID_Pin, KSPROPERTY_PIN_DATAINTERSECTION, kGet);
  request.List() = KSMULTIPLE_ITEM{sizeof(KSMULTIPLE_ITEM), 0};
  request.Append(VideoRangeOf(video_, 0, 32, 0, kWidth, kHeight));
  // 65536 x 65536 pixels of 4 bytes are 2^34 bytes, a multiple of 2^32. Cut to 32 bits that size
  // would read as 0, so the case is one in which wrapping leaves no trace of the real size.
  request.Video().VideoInfoHeader.bmiHeader.biWidth = 65536;
  request.Video().VideoInfoHeader.bmiHeader.biHeight = 65536;
  PatternBuffer value(4096);
  EXPECT_TRUE(AnsweredWith(SendProperty(video_, request.storage.data(), request.length, value), ERROR_INVALID_PARAMETER,
                           0, value));
}

// A pin creation request: the connection and the format after it.
struct PinRequest {
  // 1024 zeroed bytes, so a field nobody sets is 0: the pin id means pin 0 and PinToHandle means
  // no other pin. The connection and the format must lie back to back, because KsCreatePin takes
  // only the connection's address and expects the format right behind it.
  std::vector<uint64_t> storage = std::vector<uint64_t>(128);

  KSPIN_CONNECT& Connect() { return *reinterpret_cast<KSPIN_CONNECT*>(storage.data()); }
  KSDATAFORMAT& Format() { return *reinterpret_cast<KSDATAFORMAT*>(&Connect() + 1); }
  // Meaningful only when the request carries a video format, as Wave is only for an audio one.
  // Both views lie over the same bytes after the KSDATAFORMAT header, and nothing checks which of
  // them applies.
  KS_VIDEOINFOHEADER& Video() { return *reinterpret_cast<KS_VIDEOINFOHEADER*>(&Format() + 1); }
  KS_BITMAPINFOHEADER& Bitmap() { return Video().bmiHeader; }
  WAVEFORMATEX& Wave() { return reinterpret_cast<KSDATAFORMAT_WAVEFORMATEX&>(Format()).WaveFormatEx; }
};

// A case can fail at either of two moments, and the table records which. When createError is not
// ERROR_SUCCESS there is no pin to step, and acquireError is just a filler.
struct CreationCase {
  const char* name;
  Target filter;
  void (*change)(PinRequest&, HANDLE filter);
  DWORD createError;
  DWORD acquireError;  // of the step to ACQUIRE, when the pin was created
};

void Intact(PinRequest&, HANDLE) {}

// The 640x480 RGB32 range's subtype and size, for formats that take them over.
void UseRgb32Range(PinRequest& r, HANDLE filter) {
  // Replaces the first 152 bytes of the format, header and video info alike, so changes made
  // earlier to those fields are lost. The image size becomes that of RGB32, 1228800 bytes.
  const std::vector<uint64_t> range = IntersectRange(filter, 0, VideoRangeOf(filter, 0, 32, 0, kWidth, kHeight));
  std::memcpy(&r.Format(), range.data(), kVideoFormatBytes);
}

// The pixel depth cases show both moments of refusal. The image size stays 614400 bytes; 32-bit
// pixels would need 1228800 and creation is refused, while 8-bit pixels need 307200, so the pin is
// created and only its step to ACQUIRE fails. Contradictory numbers give ERROR_INVALID_PARAMETER,
// and formats, interfaces or mediums outside what the pin offers give ERROR_NO_MATCH. On the audio
// filter, pin 1 is the bridge pin, which exists but cannot be created by an application.
const CreationCase kCreationCases[] = {
    {"the intersection's format", Target::kVideoFilter, Intact, ERROR_SUCCESS, ERROR_SUCCESS},
    {"image size one byte short", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biSizeImage -= 1; },
     ERROR_INVALID_PARAMETER, 0},
    {"image size 0", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biSizeImage = 0; },
     ERROR_INVALID_PARAMETER, 0},
    {"image size larger than the frame", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Bitmap().biSizeImage = kYuy2Image + 4096; }, ERROR_SUCCESS, ERROR_SUCCESS},
    {"32-bit pixels under the YUY2 subtype", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biBitCount = 32; },
     ERROR_INVALID_PARAMETER, 0},
    {"8-bit pixels under the YUY2 subtype", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biBitCount = 8; },
     ERROR_SUCCESS, ERROR_INVALID_PARAMETER},
    {"0-bit pixels under the YUY2 subtype", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biBitCount = 0; },
     ERROR_SUCCESS, ERROR_INVALID_PARAMETER},
    {"NV12 compression under the YUY2 subtype", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Bitmap().biCompression = kFourccNv12; }, ERROR_NO_MATCH, 0},
    {"24-bit pixels under the RGB32 subtype", Target::kVideoFilter,
     [](PinRequest& r, HANDLE filter) {
       UseRgb32Range(r, filter);
       // Has to follow UseRgb32Range, which would set the depth back to 32. The image size remains
       // the 32-bit one, so it is larger than the 640 x 480 x 3 = 921600 bytes that the new depth
       // implies.
       r.Bitmap().biBitCount = 24;
     },
     ERROR_SUCCESS, ERROR_SUCCESS},
    {"width x height past 32 bits", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Bitmap().biWidth = r.Bitmap().biHeight = 65536; }, ERROR_NO_MATCH, 0},
    {"negative width", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biWidth = -kWidth; }, ERROR_NO_MATCH, 0},
    {"height of the most negative LONG", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biHeight = std::numeric_limits<LONG>::min(); },
     ERROR_NO_MATCH, 0},
    {"top-down YUY2", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biHeight = -kHeight; },
     ERROR_INVALID_PARAMETER, 0},
    {"frame interval 0", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Video().AvgTimePerFrame = 0; },
     ERROR_INVALID_PARAMETER, 0},
    {"frame interval -1", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Video().AvgTimePerFrame = -1; },
     ERROR_INVALID_PARAMETER, 0},
    {"frame interval 1", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Video().AvgTimePerFrame = 1; },
     ERROR_SUCCESS, ERROR_SUCCESS},
    {"specifier of no format", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Format().Specifier = KSDATAFORMAT_SPECIFIER_NONE; }, ERROR_NO_MATCH, 0},
    {"audio major format", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Format().MajorFormat = KSDATAFORMAT_TYPE_AUDIO; }, ERROR_NO_MATCH, 0},
    {"subtype of no range", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Format().SubFormat = KSDATAFORMAT_SUBTYPE_PCM; }, ERROR_NO_MATCH, 0},
    {"format header without its video info", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Format().FormatSize = sizeof(KSDATAFORMAT); }, ERROR_NO_MATCH, 0},
    {"format shorter than its header", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Format().FormatSize = sizeof(KSDATAFORMAT) - 8; }, ERROR_INVALID_PARAMETER, 0},
    {"bitmap header size past the format", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Bitmap().biSize = 0x7FFFFFFF; }, ERROR_INVALID_PARAMETER, 0},
    {"bitmap header of 39 bytes", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Bitmap().biSize = 39; },
     ERROR_INVALID_PARAMETER, 0},
    {"a pin the filter lacks", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Connect().PinId = 2; },
     ERROR_INVALID_PARAMETER, 0},
    {"pin id 0xFFFFFFFF", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Connect().PinId = 0xFFFFFFFF; },
     ERROR_INVALID_PARAMETER, 0},
    {"an interface the pin lacks", Target::kVideoFilter, [](PinRequest& r, HANDLE) { r.Connect().Interface.Id = 1; },
     ERROR_NO_MATCH, 0},
    {"a medium the pin lacks", Target::kVideoFilter,
     [](PinRequest& r, HANDLE) { r.Connect().Medium.Set = KSPROPSETID_Pin; }, ERROR_NO_MATCH, 0},
    {"a connection to another pin", Target::kVideoFilter,
     [](PinRequest& r, HANDLE filter) { r.Connect().PinToHandle = filter; }, ERROR_NOT_SUPPORTED, 0},
    {"the audio intersection's format", Target::kAudioFilter, Intact, ERROR_SUCCESS, ERROR_SUCCESS},
    {"one channel", Target::kAudioFilter, [](PinRequest& r, HANDLE) { r.Wave().nChannels = 1; }, ERROR_NO_MATCH, 0},
    {"44.1 kHz", Target::kAudioFilter, [](PinRequest& r, HANDLE) { r.Wave().nSamplesPerSec = 44100; }, ERROR_NO_MATCH, 0},
    {"8 bits", Target::kAudioFilter, [](PinRequest& r, HANDLE) { r.Wave().wBitsPerSample = 8; }, ERROR_NO_MATCH, 0},
    {"floating-point tag", Target::kAudioFilter, [](PinRequest& r, HANDLE) { r.Wave().wFormatTag = 3; }, ERROR_NO_MATCH, 0},
    {"wave format one byte short", Target::kAudioFilter,
     [](PinRequest& r, HANDLE) { r.Format().FormatSize = kAudioFormatBytes - 1; }, ERROR_NO_MATCH, 0},
    {"video format on the audio pin", Target::kAudioFilter,
     [](PinRequest& r, HANDLE) { r.Format().MajorFormat = KSDATAFORMAT_TYPE_VIDEO; }, ERROR_NO_MATCH, 0},
    {"the bridge pin", Target::kAudioFilter, [](PinRequest& r, HANDLE) { r.Connect().PinId = 1; },
     ERROR_INVALID_FUNCTION, 0},
};

// Creates a pin from `request`: the Win32 error, and the pin in *pin on success.
DWORD CreateFrom(HANDLE filter, PinRequest& request, HANDLE* pin) {
  *pin = nullptr;
  // Read access is asked for because the pins deliver captured data. The result is itself a Win32
  // error code, so callers compare it directly and do not need GetLastError.
  return KsCreatePin(filter, &request.Connect(), GENERIC_READ, pin);
}

PinRequest RequestFor(const KSDATAFORMAT* format) {
  PinRequest request;
  // Interface and medium are the standard ones, and pin id and PinToHandle stay zero, so the
  // request is one the capture pin accepts. Cases that test the connection alter these fields
  // afterwards.
  request.Connect().Interface = Identifier(KSINTERFACESETID_Standard, KSINTERFACE_STANDARD_STREAMING);
  request.Connect().Medium = Identifier(KSMEDIUMSETID_Standard, KSMEDIUM_TYPE_ANYINSTANCE);
  request.Connect().Priority = KSPRIORITY{KSPRIORITY_NORMAL, 1};
  // Copies as many bytes as the format claims for itself, so the source must be a complete format
  // whose FormatSize is true. The formats from SetUp meet this; a format with a spoiled FormatSize
  // should be made by changing the copy.
  std::memcpy(&request.Format(), format, format->FormatSize);
  return request;
}

TEST_F(RequestStatus, PinCreationsWithFormatsWhoseFieldsDisagree) {
  // Taken once, before the first case, so that memory left behind by any case shows at that case
  // and in all later ones. The fixture's filters are already open and belong to the baseline.
  const PoolInUse before = OutstandingPool();
  for (const CreationCase& c : kCreationCases) {
    SCOPED_TRACE(c.name);
    const HANDLE filter = Filter(c.filter);
    PinRequest request = RequestFor(Format(c.filter));
    c.change(request, filter);
    HANDLE pin = nullptr;
    const DWORD created = CreateFrom(filter, request, &pin);
    EXPECT_EQ(created, c.createError);
    if (created == ERROR_SUCCESS) {
      // Clears the thread's last error, so that a step failing without setting one is not reported
      // with the leftover of an earlier call.
      SetLastError(ERROR_SUCCESS);
      const DWORD acquired = ks_app::SetState(pin, KSSTATE_ACQUIRE) ? DWORD{ERROR_SUCCESS} : GetLastError();
      EXPECT_EQ(acquired, c.acquireError) << "at ACQUIRE";
      // A failed step must not leave the pin halfway: it is still in STOP. The expectation follows
      // the actual result, so this check stays useful even when the error differs from the table.
      EXPECT_EQ(ks_app::GetState(pin), acquired == ERROR_SUCCESS ? KSSTATE_ACQUIRE : KSSTATE_STOP);
      CloseHandle(pin);
    } else {
      EXPECT_EQ(pin, nullptr);
    }
    // Whatever was refused or closed, nothing it allocated stays behind.
    EXPECT_EQ(OutstandingPool(), before) << Describe(OutstandingPool()) << " against " << Describe(before);
  }
}

// A 2 GiB image size holds a 640x480 frame, but no pin may allocate it.
TEST_F(RequestStatus, DISABLED_APinWithAnImageSizeOfTwoGibibytesIsRefused) {
  PinRequest request = RequestFor(Format(Target::kVideoFilter));
  request.Bitmap().biSizeImage = 0x7FFFFFFF;
  HANDLE pin = nullptr;
  EXPECT_EQ(CreateFrom(video_, request, &pin), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Reached with a pin only when the creation succeeded and the check above has already failed;
  // closing it gives back what it holds before the fixture is taken down.
  if (pin != nullptr) CloseHandle(pin);
}

TEST_F(RequestStatus, MorePinsThanAFactoryAllowsAreRefused) {
  for (Target target : {Target::kVideoFilter, Target::kAudioFilter}) {
    SCOPED_TRACE(target == Target::kAudioFilter ? "audio" : "video");
    HANDLE first = CreateCapturePin(target);
    ASSERT_NE(first, nullptr);
    // The first pin is moved to ACQUIRE so that it holds more than its mere existence. The later
    // check of its state can then show whether the refusal of the second pin disturbed it.
    ASSERT_TRUE(ks_app::SetState(first, KSSTATE_ACQUIRE));
    // Measured with the first pin already in ACQUIRE, so its allocations are part of the baseline
    // and only what the refused creation leaves behind can make a difference.
    const PoolInUse before = OutstandingPool();
    HANDLE second = nullptr;
    EXPECT_EQ(ks_app::CreatePin(Filter(target), 0, Format(target), &second), static_cast<DWORD>(ERROR_BUSY));
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(OutstandingPool(), before);
    KSPIN_CINSTANCES instances{};
    DWORD returned = 0;
    ASSERT_TRUE(ks_app::PinProperty(Filter(target), 0, KSPROPERTY_PIN_CINSTANCES, &instances, sizeof instances, &returned));
    // The limit is counted per filter handle: one pin possible and one in existence, the refused
    // one not being counted. This is why ChannelClients opens a new filter handle for further
    // clients instead of creating more pins on one.
    EXPECT_EQ(instances.PossibleCount, 1u);
    EXPECT_EQ(instances.CurrentCount, 1u);
    // The refusal took nothing from the first pin, and its close frees the place.
    EXPECT_EQ(ks_app::GetState(first), KSSTATE_ACQUIRE);
    CloseHandle(first);
    HANDLE again = CreateCapturePin(target);
    EXPECT_NE(again, nullptr);
    if (again != nullptr) CloseHandle(again);
  }
}

// Clients of one channel, each on a filter handle of its own: the handles, their pins, and how each pin's step to
// ACQUIRE came back.
class ChannelClients {
 public:
  // Pins are stored filter by filter. With pin ids {0, 1}, clients 0 and 1 are the two pins of the
  // first handle and clients 2 and 3 those of the second. A creation's result is not checked here;
  // the pin is stored as it came back, and the test compares it with nullptr before use.
  ChannelClients(uint32_t devInst, const GUID& category, const wchar_t* reference, const KSDATAFORMAT* format,
                 const std::vector<ULONG>& pinIds, int filters) {
    for (int f = 0; f < filters; ++f) {
      filters_.push_back(OpenFilterOf(devInst, category, reference));
      for (ULONG pinId : pinIds) {
        HANDLE pin = nullptr;
        ks_app::CreatePin(filters_.back(), pinId, format, &pin);
        pins_.push_back(pin);
      }
    }
  }
  // Owns every handle it opened and closes the pins before the filters they were created on.
  // Entries emptied by Close are skipped.
  ~ChannelClients() {
    for (HANDLE pin : pins_)
      if (pin != nullptr) CloseHandle(pin);
    for (HANDLE filter : filters_)
      if (filter != INVALID_HANDLE_VALUE) CloseHandle(filter);
  }
  size_t Pins() const { return pins_.size(); }
  HANDLE Pin(size_t i) const { return pins_[i]; }
  // Returns the error of the step instead of a flag, because the test must tell a lack of client
  // slots from other failures. The last error is cleared first so that an old value cannot pass
  // for the result.
  DWORD Acquire(size_t i) {
    SetLastError(ERROR_SUCCESS);
    return ks_app::SetState(pins_[i], KSSTATE_ACQUIRE) ? DWORD{ERROR_SUCCESS} : GetLastError();
  }
  void Close(size_t i) {
    // The entry is set to nullptr so that the destructor does not close the handle again. The
    // index stays in use, so the numbers of the other clients do not shift.
    CloseHandle(pins_[i]);
    pins_[i] = nullptr;
  }

 private:
  std::vector<HANDLE> filters_;
  std::vector<HANDLE> pins_;
};

constexpr size_t kClientSlots = 16;  // per channel, for video and for audio

// Sixteen clients of a channel get its client slots; the seventeenth is refused until one of them closes. Clients
// whose ACQUIRE failed, or that went back to STOP without streaming, first take and give back the slots many times:
// none may stay taken.
TEST_F(RequestStatus, TheSeventeenthClientOfAChannelIsRefusedUntilOneCloses) {
  struct Channel {
    const char* name;
    const GUID* category;
    const wchar_t* reference;
    Target target;
    // The video filter offers two capture pins, so each handle supplies two clients of the
    // channel; the audio filter offers one. The number of handles needed is worked out from this
    // list.
    std::vector<ULONG> pinIds;  // pins per filter handle
  };
  for (const Channel& channel : {Channel{"video", &KSCATEGORY_VIDEO, L"hdvideo1", Target::kVideoFilter, {0, 1}},
                                 Channel{"audio", &KSCATEGORY_AUDIO, L"hdaudio1", Target::kAudioFilter, {0}}}) {
    SCOPED_TRACE(channel.name);
    {
      // A client that takes its slot and gives it back without streaming, many times over.
      ChannelClients cycling(rig_.DevInst(board_), *channel.category, channel.reference, Format(channel.target), {0}, 1);
      // Runs 17 times, one more than there are slots. If each round kept its slot, the seventeenth
      // ACQUIRE would find none free. The enclosing block then destroys this client, so that it
      // holds nothing when the slots are filled below.
      for (size_t cycle = 0; cycle <= kClientSlots; ++cycle) {
        ASSERT_EQ(cycling.Acquire(0), static_cast<DWORD>(ERROR_SUCCESS)) << "cycle " << cycle;
        ASSERT_TRUE(ks_app::SetState(cycling.Pin(0), KSSTATE_STOP));
      }
    }
    if (channel.target == Target::kVideoFilter) {
      // A client whose ACQUIRE fails (a format with 8-bit pixels under the YUY2 subtype), many times over.
      PinRequest request = RequestFor(Format(channel.target));
      // The pin is created with this depth but cannot reach ACQUIRE, as kCreationCases records,
      // which makes it a client that fails partway. It too tries 17 times. A slot lost in a failed
      // attempt would show below, where 16 clients must all succeed.
      request.Bitmap().biBitCount = 8;
      HANDLE failing = nullptr;
      ASSERT_EQ(CreateFrom(video_, request, &failing), static_cast<DWORD>(ERROR_SUCCESS));
      for (size_t attempt = 0; attempt <= kClientSlots; ++attempt)
        ASSERT_FALSE(ks_app::SetState(failing, KSSTATE_ACQUIRE)) << "attempt " << attempt;
      CloseHandle(failing);
    }
    // Enough handles for more than 16 clients: video needs (16 + 2) / 2 = 9 handles with 18 pins,
    // audio (16 + 1) / 1 = 17 handles with 17 pins. The client with index 16 therefore exists on
    // either channel.
    const size_t filters = (kClientSlots + channel.pinIds.size()) / channel.pinIds.size();
    ChannelClients clients(rig_.DevInst(board_), *channel.category, channel.reference, Format(channel.target),
                           channel.pinIds, static_cast<int>(filters));
    ASSERT_GT(clients.Pins(), kClientSlots);
    for (size_t i = 0; i < kClientSlots; ++i) {
      ASSERT_NE(clients.Pin(i), nullptr) << "client " << i;
      EXPECT_EQ(clients.Acquire(i), static_cast<DWORD>(ERROR_SUCCESS)) << "client " << i;
    }
    // Creating the pins has already cost memory, and so have the sixteen successful steps.
    // Measuring only now isolates what the refused step to ACQUIRE leaves behind.
    const PoolInUse before = OutstandingPool();
    EXPECT_EQ(clients.Acquire(kClientSlots), static_cast<DWORD>(ERROR_NO_SYSTEM_RESOURCES));
    EXPECT_EQ(ks_app::GetState(clients.Pin(kClientSlots)), KSSTATE_STOP);
    EXPECT_EQ(OutstandingPool(), before) << Describe(OutstandingPool()) << " against " << Describe(before);
    // Which client goes does not matter as long as it holds a slot; on the video filter this is
    // the second pin of the second handle. The client that was refused then succeeds with the same
    // pin, so its refusal left it usable.
    clients.Close(3);
    EXPECT_EQ(clients.Acquire(kClientSlots), static_cast<DWORD>(ERROR_SUCCESS));
  }
}

// A list of stream headers, each followed by nothing (the frames live apart), and the frames they point at. Every
// byte the request does not claim holds the pattern, so that a write outside it shows.
class HeaderList {
 public:
  // Lays the headers back to back, each at the sum of the sizes before it, with the claimed size
  // as its stride. The sizes together must stay within the 4096 bytes of headers_, and every
  // header gets a frame buffer of its own.
  HeaderList(const std::vector<ULONG>& headerSizes, ULONG frameBytes) : headers_(4096) {
    ULONG offset = 0;
    for (ULONG size : headerSizes) {
      frames_.push_back(std::make_unique<PatternBuffer>(frameBytes));
      auto* header = reinterpret_cast<KSSTREAM_HEADER*>(headers_.Data() + offset);
      // Zeroes the standard header and no more than the claimed size. Whatever a larger header
      // holds after it, such as the video frame information, keeps the pattern, so a later check
      // of that part sees only what the driver wrote there.
      std::memset(header, 0, std::min<ULONG>(size, sizeof(KSSTREAM_HEADER)));
      header->Size = size;
      header->FrameExtent = frameBytes;
      header->Data = frames_.back()->Data();
      // Positions are remembered rather than recomputed from the Size fields, so Header(i) still
      // finds its header after a test has put a false Size into it.
      offsets_.push_back(offset);
      offset += size;
    }
    length_ = offset;
    std::memcpy(sent_.data(), headers_.Data(), sent_.size());
    // A manual-reset event, initially not signaled. It stays signaled once the read has completed,
    // so Wait succeeds no matter whether completion came before or after the call.
    event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  // The system may write to the headers, the frames and the OVERLAPPED until a read has come back.
  // A list with a pending read must therefore be kept until Wait has reported its end.
  ~HeaderList() { CloseHandle(event_); }

  KSSTREAM_HEADER& Header(size_t i) { return *reinterpret_cast<KSSTREAM_HEADER*>(headers_.Data() + offsets_[i]); }
  PatternBuffer& Frame(size_t i) { return *frames_[i]; }
  size_t Count() const { return offsets_.size(); }
  // Changes only the length that Read claims, not the headers. With 0, Read passes no buffer at
  // all.
  void SetLength(ULONG length) { length_ = length; }

  // IOCTL_KS_READ_STREAM, overlapped: ERROR_IO_PENDING while it waits, else how it ended.
  DWORD Read(HANDLE pin) {
    // Copied again because tests alter headers after construction. Untouched compares against this
    // copy, so it reports the driver's writes and not the test's own changes.
    std::memcpy(sent_.data(), headers_.Data(), sent_.size());
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_;
    SetLastError(ERROR_SUCCESS);
    // The headers travel as the output buffer of this control code, and the frames are reached
    // through the Data pointers in them. That is why the returned byte count speaks of headers and
    // not of image or sound data.
    return DeviceIoControl(pin, IOCTL_KS_READ_STREAM, nullptr, 0, length_ != 0 ? headers_.Data() : nullptr, length_,
                           nullptr, &overlapped_)
               ? DWORD{ERROR_SUCCESS}
               : GetLastError();
  }
  // Waits for the read to come back: its error and bytes returned.
  Reply Wait(HANDLE pin) {
    // The limit of 30 seconds turns a read that never comes back into a failed check instead of a
    // hanging test. WAIT_TIMEOUT is used as the error for it. After the event no further waiting
    // is needed, hence the FALSE passed to GetOverlappedResult.
    if (WaitForSingleObject(event_, 30000) != WAIT_OBJECT_0) return Reply{WAIT_TIMEOUT, 0};
    DWORD bytes = 0;
    SetLastError(ERROR_SUCCESS);
    const BOOL ok = GetOverlappedResult(pin, &overlapped_, &bytes, FALSE);
    return Reply{ok ? DWORD{ERROR_SUCCESS} : GetLastError(), bytes};
  }
  // Nothing was written: the headers are as sent and every frame still holds the pattern.
  bool Untouched() {
    // Compares the full 4096 bytes, so a write into the unused space after the last header is
    // noticed as well as one into a header. The second check covers what PatternBuffer keeps from
    // that offset on.
    if (std::memcmp(sent_.data(), headers_.Data(), sent_.size()) != 0 || !headers_.UntouchedFrom(sent_.size())) return false;
    for (auto& frame : frames_)
      if (!frame->UntouchedFrom(0)) return false;
    return true;
  }

 private:
  PatternBuffer headers_;
  std::vector<uint8_t> sent_ = std::vector<uint8_t>(4096);
  // Held by pointer so that a frame stays in place while the vector grows: the headers built
  // earlier already point at its data.
  std::vector<std::unique_ptr<PatternBuffer>> frames_;
  std::vector<ULONG> offsets_;
  ULONG length_ = 0;
  HANDLE event_ = nullptr;
  OVERLAPPED overlapped_{};
};

// KSPROPERTY_CONNECTION_DATAFORMAT set on a video pin: a new format is taken in STOP only, a refused one leaves the
// pin's format as it was, and the pin then delivers frames of the format it holds.
TEST_F(RequestStatus, FormatChangesTakeEffectInStopOnly) {
  const std::vector<uint64_t> rgb24 = IntersectRange(video_, 0, VideoRangeOf(video_, 0, 24, 0, kWidth, kHeight));
  ASSERT_FALSE(rgb24.empty());
  const auto* rgbFormat = reinterpret_cast<const KSDATAFORMAT*>(rgb24.data());
  // RGB24 takes three bytes per pixel, 921600 for 640x480, against 614400 for the YUY2 format the
  // pin starts with. The difference makes the final read prove which format is in use.
  const ULONG rgbImage = reinterpret_cast<const KS_VIDEOINFOHEADER*>(rgbFormat + 1)->bmiHeader.biSizeImage;
  struct ChangeCase {
    const char* name;
    KSSTATE state;
    void (*change)(KSDATAFORMAT& format);
    ULONG valueBytes;  // 0: the format's own size
    DWORD error;
  };
  // The accepted change comes last, so every refused case is checked against the YUY2 format the
  // pin was created with, and the pin ends up holding RGB24 for the read that follows.
  const ChangeCase cases[] = {
      {"in ACQUIRE", KSSTATE_ACQUIRE, [](KSDATAFORMAT&) {}, 0, ERROR_BAD_COMMAND},
      {"in RUN", KSSTATE_RUN, [](KSDATAFORMAT&) {}, 0, ERROR_BAD_COMMAND},
      {"image size one byte short", KSSTATE_STOP,
       [](KSDATAFORMAT& f) { reinterpret_cast<KS_VIDEOINFOHEADER*>(&f + 1)->bmiHeader.biSizeImage -= 1; }, 0,
       ERROR_INVALID_PARAMETER},
      {"a size no range has", KSSTATE_STOP,
       [](KSDATAFORMAT& f) { reinterpret_cast<KS_VIDEOINFOHEADER*>(&f + 1)->bmiHeader.biWidth = 642; }, 0, ERROR_NO_MATCH},
      {"a format longer than the value", KSSTATE_STOP, [](KSDATAFORMAT&) {}, sizeof(KSDATAFORMAT) + 8,
       ERROR_INVALID_PARAMETER},
      {"a format shorter than its header", KSSTATE_STOP, [](KSDATAFORMAT& f) { f.FormatSize = 32; }, 0,
       ERROR_INVALID_PARAMETER},
      {"RGB24 of the same size", KSSTATE_STOP, [](KSDATAFORMAT&) {}, 0, ERROR_SUCCESS},
  };
  HANDLE pin = CreateCapturePin(Target::kVideoPin);
  ASSERT_NE(pin, nullptr);
  std::vector<uint64_t> held = videoFormat_;
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) {
      // The states are ordered STOP, ACQUIRE, PAUSE, RUN, so the loop climbs to the case's state
      // and stops there. For a STOP case it breaks at once and the pin does not move.
      if (state > c.state) break;
      ASSERT_TRUE(ks_app::SetState(pin, state));
    }
    std::vector<uint64_t> format = rgb24;
    // Works on a fresh copy of the RGB24 format. The number of bytes sent is still taken from the
    // unchanged original, so a shortened FormatSize of 32 disagrees with the length actually sent.
    c.change(*reinterpret_cast<KSDATAFORMAT*>(format.data()));
    KSPROPERTY property = Identifier(KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT, kSet);
    DWORD returned = 0;
    SetLastError(ERROR_SUCCESS);
    // The case of a format longer than its value sends 72 bytes while FormatSize still claims 152;
    // the others send all 152.
    const ULONG valueBytes = c.valueBytes != 0 ? c.valueBytes : rgbFormat->FormatSize;
    const BOOL ok = DeviceIoControl(pin, IOCTL_KS_PROPERTY, &property, sizeof property, format.data(), valueBytes,
                                    &returned, nullptr);
    EXPECT_EQ(ok ? DWORD{ERROR_SUCCESS} : GetLastError(), c.error);
    // Done after the error has been read, since this call may change it. Each case thus ends in
    // STOP, which is where the next one starts climbing from.
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_STOP));
    if (ok) held = rgb24;
    PatternBuffer current(4096);
    property.Flags = kGet;
    const Reply reply = SendProperty(pin, &property, sizeof property, current);
    const ULONG heldBytes = reinterpret_cast<const KSDATAFORMAT*>(held.data())->FormatSize;
    ASSERT_TRUE(AnsweredWith(reply, ERROR_SUCCESS, heldBytes, current));
    // A refusal must leave every byte as it was. Comparing the whole format, and not just its
    // size, also catches a change that was partly taken: the YUY2 and RGB24 formats have the same
    // length.
    EXPECT_EQ(std::memcmp(current.Data(), held.data(), heldBytes), 0) << "the pin's format";
  }
  // The pin delivers the format it took.
  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ASSERT_TRUE(ks_app::SetState(pin, state));
  HeaderList list({kVideoHeaderSize}, rgbImage);
  list.Read(pin);
  EXPECT_EQ(list.Wait(pin).error, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(list.Header(0).DataUsed, rgbImage);
  CloseHandle(pin);
}

struct RefusedReadCase {
  const char* name;
  KSSTATE state;
  // One entry for each header, giving both its Size and its stride. The change runs on the
  // finished list before Read, so its effect is part of the sent copy.
  std::vector<ULONG> headerSizes;
  void (*change)(HeaderList&);
  DWORD error;
};

void AsBuilt(HeaderList&) {}

// Each refusal must be returned by the read call itself, not through a later completion, so the
// test never waits. The cases with a valid first header and a bad second one show that the whole
// list is judged before any frame is filled.
TEST_F(RequestStatus, ReadsRefusedAtOnceWriteNothing) {
  const RefusedReadCase cases[] = {
      {"in STOP", KSSTATE_STOP, {kVideoHeaderSize}, AsBuilt, ERROR_BAD_COMMAND},
      {"in ACQUIRE", KSSTATE_ACQUIRE, {kVideoHeaderSize}, AsBuilt, ERROR_BAD_COMMAND},
      {"several headers in STOP", KSSTATE_STOP, {kVideoHeaderSize, kVideoHeaderSize}, AsBuilt, ERROR_BAD_COMMAND},
      {"header without the frame information", KSSTATE_RUN, {sizeof(KSSTREAM_HEADER)}, AsBuilt, ERROR_INVALID_USER_BUFFER},
      {"second header without the frame information", KSSTATE_RUN, {kVideoHeaderSize, sizeof(KSSTREAM_HEADER)}, AsBuilt,
       ERROR_INVALID_USER_BUFFER},
      {"header size not a multiple of 8", KSSTATE_RUN, {kVideoHeaderSize + 4}, AsBuilt, ERROR_INVALID_USER_BUFFER},
      {"header size past the list", KSSTATE_RUN, {kVideoHeaderSize},
       [](HeaderList& list) { list.Header(0).Size = 2 * kVideoHeaderSize; }, ERROR_INVALID_USER_BUFFER},
      {"list with a partial header after the first", KSSTATE_RUN, {kVideoHeaderSize},
       [](HeaderList& list) { list.SetLength(kVideoHeaderSize + 8); }, ERROR_INVALID_USER_BUFFER},
      {"second header of size 0", KSSTATE_RUN, {kVideoHeaderSize, kVideoHeaderSize},
       [](HeaderList& list) { list.Header(1).Size = 0; }, ERROR_INVALID_USER_BUFFER},
      {"frame without its buffer", KSSTATE_RUN, {kVideoHeaderSize, kVideoHeaderSize},
       [](HeaderList& list) { list.Header(1).Data = nullptr; }, ERROR_INVALID_PARAMETER},
      {"empty list", KSSTATE_RUN, {kVideoHeaderSize}, [](HeaderList& list) { list.SetLength(0); },
       ERROR_INVALID_USER_BUFFER},
  };
  HANDLE pin = CreateCapturePin(Target::kVideoPin);
  ASSERT_NE(pin, nullptr);
  for (const RefusedReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One pin serves every case and is asked for the state directly, from STOP to RUN as well,
    // without the steps in between. A refused read must leave the pin fit for the next case.
    ASSERT_TRUE(ks_app::SetState(pin, c.state));
    HeaderList list(c.headerSizes, kYuy2Image);
    c.change(list);
    EXPECT_EQ(list.Read(pin), c.error);
    EXPECT_TRUE(list.Untouched());
  }
  CloseHandle(pin);

  // The audio pin keeps its reads to PAUSE and RUN as well.
  HANDLE audioPin = CreateCapturePin(Target::kAudioPin);
  ASSERT_NE(audioPin, nullptr);
  for (KSSTATE state : {KSSTATE_STOP, KSSTATE_ACQUIRE}) {
    ASSERT_TRUE(ks_app::SetState(audioPin, state));
    // Four units are 3840 bytes, or 20 ms of sound. The header has no extension here because the
    // audio pin asks for the standard stream header alone.
    HeaderList list({sizeof(KSSTREAM_HEADER)}, 4 * kAudioUnit);
    EXPECT_EQ(list.Read(audioPin), static_cast<DWORD>(ERROR_BAD_COMMAND)) << "state " << state;
    EXPECT_TRUE(list.Untouched());
  }
  CloseHandle(audioPin);
}

TEST_F(RequestStatus, AReadQueuedInPauseIsCancelledUntouchedWhenThePinStepsBack) {
  HANDLE pin = CreateCapturePin(Target::kVideoPin);
  ASSERT_NE(pin, nullptr);
  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE}) ASSERT_TRUE(ks_app::SetState(pin, state));
  HeaderList list({kVideoHeaderSize, kVideoHeaderSize}, kYuy2Image);
  // In PAUSE nothing completes the read yet, so it has to be pending. Without that, the step back
  // would have nothing to cancel and the rest of the test would prove nothing.
  ASSERT_EQ(list.Read(pin), static_cast<DWORD>(ERROR_IO_PENDING));
  ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_ACQUIRE));
  const Reply reply = list.Wait(pin);
  EXPECT_EQ(reply.error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(reply.returned, 0u);
  // Looks at DataUsed and the frames instead of calling Untouched, so other header fields are left
  // out of the comparison. What matters to the caller is that no frame claims data and none was
  // written.
  for (size_t i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.Header(i).DataUsed, 0u) << "frame " << i;
    EXPECT_TRUE(list.Frame(i).UntouchedFrom(0)) << "frame " << i;
  }
  CloseHandle(pin);
}

TEST_F(RequestStatus, SeveralHeadersInOneReadAreEachFilled) {
  struct Stream {
    const char* name;
    Target target;
    ULONG headerSize;
    ULONG frameBytes;
  };
  for (const Stream& s : {Stream{"video", Target::kVideoPin, kVideoHeaderSize, kYuy2Image},
                          Stream{"audio", Target::kAudioPin, sizeof(KSSTREAM_HEADER), 2 * kAudioUnit}}) {
    SCOPED_TRACE(s.name);
    HANDLE pin = CreateCapturePin(s.target);
    ASSERT_NE(pin, nullptr);
    // Queued in PAUSE, so that the three frames are one request when the pin starts to run.
    for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE}) ASSERT_TRUE(ks_app::SetState(pin, state));
    HeaderList list({s.headerSize, s.headerSize, s.headerSize}, s.frameBytes);
    ASSERT_EQ(list.Read(pin), static_cast<DWORD>(ERROR_IO_PENDING));
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_RUN));
    const Reply reply = list.Wait(pin);
    EXPECT_EQ(reply.error, static_cast<DWORD>(ERROR_SUCCESS));
    // The count covers the three headers only. The amount of data in each frame is found in that
    // header's DataUsed.
    EXPECT_EQ(reply.returned, 3 * s.headerSize);
    for (size_t i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(list.Header(i).Size, s.headerSize) << "frame " << i;
      // Each frame must be full: one image of 614400 bytes for video, and two units, 1920 bytes or
      // 10 ms, for audio. The audio data is thus spread over the frames in turn and not returned
      // in one short piece.
      EXPECT_EQ(list.Header(i).DataUsed, s.frameBytes) << "frame " << i;
      EXPECT_TRUE(list.Frame(i).UntouchedFrom(s.frameBytes)) << "frame " << i << " written past its extent";
      // Only video headers are followed by frame information. The list left the pattern there, so
      // a correct size in its first field shows that the driver filled it in.
      if (s.target == Target::kVideoPin)
        EXPECT_EQ(reinterpret_cast<const KS_FRAME_INFO*>(&list.Header(i) + 1)->ExtendedHeaderSize, sizeof(KS_FRAME_INFO))
            << "frame " << i;
    }
    CloseHandle(pin);
  }
}

TEST_F(RequestStatus, FramesOfEveryExtentComeBackWithinThemselves) {
  struct ExtentCase {
    ULONG extent;
    ULONG dataUsed;  // kAnySize: any, within the extent
  };
  // A frame too small for a whole image, even by one byte, comes back successfully but empty. From
  // 614400 bytes on it carries an image, and a larger extent may report more than that but never
  // more than itself.
  const ExtentCase cases[] = {{0, 0},           {1, 0},         {kYuy2Image - 1, 0}, {kYuy2Image, kYuy2Image},
                              {kYuy2Image + 1, kAnySize}, {kYuy2Image + 4096, kAnySize}, {2 * kYuy2Image, kAnySize}};
  HANDLE pin = CreateCapturePin(Target::kVideoPin);
  ASSERT_NE(pin, nullptr);
  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ASSERT_TRUE(ks_app::SetState(pin, state));
  for (const ExtentCase& c : cases) {
    SCOPED_TRACE("extent " + std::to_string(c.extent));
    HeaderList list({kVideoHeaderSize}, c.extent);
    const DWORD queued = list.Read(pin);
    // A running pin may already have an image ready, so the read may complete at once or wait;
    // both are accepted. Wait handles either.
    ASSERT_TRUE(queued == ERROR_IO_PENDING || queued == ERROR_SUCCESS) << queued;
    const Reply reply = list.Wait(pin);
    EXPECT_EQ(reply.error, static_cast<DWORD>(ERROR_SUCCESS));
    const ULONG used = list.Header(0).DataUsed;
    if (c.dataUsed == kAnySize) {
      EXPECT_LE(used, c.extent);
      EXPECT_GE(used, kYuy2Image);
    } else {
      EXPECT_EQ(used, c.dataUsed);
    }
    // For an empty frame the check starts at its first byte, so a partial image is a failure too.
    // Otherwise it starts at the extent, leaving the driver free to use the frame but nothing
    // after it.
    EXPECT_TRUE(list.Frame(0).UntouchedFrom(c.dataUsed == 0 ? 0 : c.extent)) << "written outside the frame's data";
  }
  CloseHandle(pin);
}

// With the fixed frame rate setting the filter paces its pins on a timer at the format's frame interval: an
// interval of 1 (100 ns) must neither stop delivery nor keep the machine from its other work.
TEST_F(RequestStatus, TimerPacingAtAFrameIntervalOf1StillDelivers) {
  CloseHandle(video_);
  // Keeps TearDown from closing the old handle again if one of the ASSERTs below ends the test
  // before the filter is reopened.
  video_ = INVALID_HANDLE_VALUE;
  {
    HDEVINFO set = SetupDiGetClassDevsW(&KSCATEGORY_VIDEO, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    // Takes the first present interface of the category, which belongs to the right device because
    // the test plugs in a single board. The cbSize fields must be set beforehand, as SetupDi
    // checks them.
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &KSCATEGORY_VIDEO, 0, &data));
    DWORD required = 0;
    // Called without a buffer to learn the size needed. It is expected to fail, so its result is
    // not checked.
    SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr);
    // Rounds the bytes up to whole 64-bit words for alignment: 150 bytes would give 19 words, or
    // 152 bytes. The cbSize set below is that of the fixed structure, not of this buffer.
    std::vector<uint64_t> storage((required + 7) / 8);
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    // The path in the detail is not used. The call is made for the device data it fills in, which
    // opening the device's registry key requires.
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, &device));
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_SET_VALUE);
    // SetupDiOpenDevRegKey reports failure with INVALID_HANDLE_VALUE and not with a null key.
    ASSERT_NE(key, static_cast<HKEY>(INVALID_HANDLE_VALUE));
    const DWORD fixedFrameRate = 1;
    ASSERT_EQ(RegSetValueExW(key, L"TesselSettings", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&fixedFrameRate),
                             sizeof fixedFrameRate),
              ERROR_SUCCESS);
    RegCloseKey(key);
    SetupDiDestroyDeviceInfoList(set);
  }
  // Reopened only after the value has been written, and before any pin exists, so the filter
  // handle used for the pins was opened with the setting in place. The format from SetUp remains
  // usable, since it is a copy of bytes and not tied to the old handle.
  video_ = OpenFilterOf(rig_.DevInst(board_), KSCATEGORY_VIDEO, L"hdvideo1");
  ASSERT_NE(video_, INVALID_HANDLE_VALUE);
  PinRequest request = RequestFor(Format(Target::kVideoFilter));
  request.Video().AvgTimePerFrame = 1;
  HANDLE pin = nullptr;
  ASSERT_EQ(CreateFrom(video_, request, &pin), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE audioPin = CreateCapturePin(Target::kAudioPin);
  ASSERT_NE(audioPin, nullptr);
  // The audio pin runs next to the video pin as the witness for the rest of the machine's work:
  // its buffers must keep arriving while the video side is paced at the shortest interval.
  for (HANDLE running : {pin, audioPin})
    for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ASSERT_TRUE(ks_app::SetState(running, state));
  for (int frame = 0; frame < 10; ++frame) {
    HeaderList video({kVideoHeaderSize}, kYuy2Image);
    HeaderList audio({sizeof(KSSTREAM_HEADER)}, 2 * kAudioUnit);
    // Both reads are handed in before either is awaited, so in each round the two streams have to
    // make progress side by side. The limit in Wait bounds a stream that has stalled.
    video.Read(pin);
    audio.Read(audioPin);
    EXPECT_EQ(video.Wait(pin).error, static_cast<DWORD>(ERROR_SUCCESS)) << "frame " << frame;
    EXPECT_EQ(audio.Wait(audioPin).error, static_cast<DWORD>(ERROR_SUCCESS)) << "audio buffer " << frame;
  }
  CloseHandle(audioPin);
  CloseHandle(pin);
}

// Formats the pin accepts although their fields are unusual: each runs, and its frames stay within their extents.
TEST_F(RequestStatus, AcceptedOddFormatsDeliverWithinTheirFrames) {
  struct OddFormat {
    const char* name;
    void (*change)(PinRequest&, HANDLE filter);
  };
  const OddFormat formats[] = {
      {"24-bit pixels under the RGB32 subtype",
       [](PinRequest& r, HANDLE filter) {
         UseRgb32Range(r, filter);
         r.Bitmap().biBitCount = 24;
       }},
      {"frame interval 1", [](PinRequest& r, HANDLE) { r.Video().AvgTimePerFrame = 1; }},
      {"image size larger than the frame", [](PinRequest& r, HANDLE) { r.Bitmap().biSizeImage = kYuy2Image + 4096; }},
  };
  for (const OddFormat& f : formats) {
    SCOPED_TRACE(f.name);
    PinRequest request = RequestFor(Format(Target::kVideoFilter));
    f.change(request, video_);
    HANDLE pin = nullptr;
    ASSERT_EQ(CreateFrom(video_, request, &pin), static_cast<DWORD>(ERROR_SUCCESS));
    for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ASSERT_TRUE(ks_app::SetState(pin, state));
    // Read after the change, so it is the size the pin was created with: 1228800 bytes for the
    // RGB32 case, 614400 for the frame interval, and 614400 + 4096 = 618496 for the enlarged
    // image.
    const ULONG image = request.Bitmap().biSizeImage;
    HeaderList list({kVideoHeaderSize}, image);
    const DWORD queued = list.Read(pin);
    ASSERT_TRUE(queued == ERROR_IO_PENDING || queued == ERROR_SUCCESS) << queued;
    const Reply reply = list.Wait(pin);
    EXPECT_EQ(reply.error, static_cast<DWORD>(ERROR_SUCCESS));
    // The exact amount is left open because the fields of these formats do not agree on one. The
    // frame must hold something, stay within the stated image size, and leave the bytes after it
    // alone.
    EXPECT_LE(list.Header(0).DataUsed, image);
    EXPECT_GT(list.Header(0).DataUsed, 0u);
    EXPECT_TRUE(list.Frame(0).UntouchedFrom(image)) << "written past the frame";
    CloseHandle(pin);
  }
}

}  // namespace
