// Property requests from the application side to a board's video and audio filters, their pins and a
// clock, each with the status it must come back with: the clock, audio, private and picture-control sets, node
// requests, and data intersections whose lists' counts disagree with their lengths. A refused request writes nothing
// into the buffers it was given.
#include <windows.h>
#include <ks.h>
#include <ksmedia.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "tests/reliability/request_fixture.h"

namespace {

using namespace reliability;

// {45FFAAA0-6E1B-11D0-BCF2-444553540000}: the audio property set of volume and mute nodes.
const GUID kAudioSet = {0x45FFAAA0, 0x6E1B, 0x11D0, {0xBC, 0xF2, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr ULONG kAudioVolumeLevel = 4;
constexpr ULONG kAudioMute = 3;
// These three ids belong to kCaptureSettingsSet, not to kAudioSet. The rows take channel info as
// 16 bytes and expect the input resolution to be missing on every board; the default settings, 4
// bytes, depend on the board's family.
constexpr ULONG kChannelInfo = 0;
constexpr ULONG kInputResolution = 1;
constexpr ULONG kDefaultSettings = 2;
// Goes into the flags beside kGet or kSet. Each row that carries it expects ERROR_NOT_FOUND, even
// where the same set without it gives ERROR_SET_NOT_FOUND or succeeds.
constexpr ULONG kNode = KSPROPERTY_TYPE_TOPOLOGY;
// 24 bytes: a 16-byte GUID, the id and the flags. The row that sends 20 bytes therefore ends
// inside the flags.
constexpr ULONG kPropertyBytes = sizeof(KSPROPERTY);
// 32 bytes: the id sits at offset 24 and a reserved word fills the rest.
constexpr ULONG kInstanceBytes = sizeof(KSP_NODE);  // KSPROPERTY and a node or pin id, as KSP_NODE and KSP_PIN
// 40 bytes: three 4-byte words after the 24 of KSPROPERTY make 36, rounded up by the structure's
// 8-byte alignment.
constexpr ULONG kProcAmpBytes = sizeof(KSPROPERTY_VIDEOPROCAMP_S);

// One request and its expected answer. The test copies the set, id, flags and instance into a
// zeroed buffer and sends only requestBytes of it, so a row shortens a request by its length
// alone.
struct PropertyCase {
  const char* name;
  // Picks the handle by its numeric value, as an index into the test's objects array.
  Target target;
  GUID set;
  ULONG id;
  ULONG flags;
  ULONG requestBytes;  // of the KSPROPERTY and what follows it
  // Written at offset 24 in any case. A 24-byte request leaves it unsent, and in a picture-control
  // request it lands on the value word, which is why those rows keep it 0.
  ULONG instance;      // the node or pin id after the KSPROPERTY, when the request is long enough to hold one
  // 0 makes the request a size query, answered with ERROR_MORE_DATA and the needed size in
  // returned. A size that is too small but not 0 gives ERROR_INSUFFICIENT_BUFFER and 0 bytes
  // instead.
  ULONG valueBytes;
  // A set the object does not serve gives ERROR_SET_NOT_FOUND, an item missing from a served set
  // ERROR_NOT_FOUND, a get or set the item does not support ERROR_INVALID_FUNCTION, and a request
  // too short for its item ERROR_INVALID_USER_BUFFER.
  DWORD error;
  DWORD returned;
};

// All rows run against the same open handles, so none may leave a change behind for a later one.
// Each row with kSet in its flags is one that must be refused; a set that succeeded would need its
// effect undone before the next row.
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

// Opens each kind of target once, then sends every row to its handle and compares the status, the
// byte count and the value buffer. The rows use EXPECT, so one wrong answer is reported under its
// row's name and the rest still run.
TEST_P(RequestStatus, PropertyRequestsOfEverySet) {
  HANDLE videoPin = CreateCapturePin(Target::kVideoPin);
  HANDLE audioPin = CreateCapturePin(Target::kAudioPin);
  ASSERT_NE(videoPin, nullptr);
  ASSERT_NE(audioPin, nullptr);
  HANDLE clock = nullptr;
  KSCLOCK_CREATE create{0};
  // The clock is created from the video filter's handle. It has to exist before the objects array
  // is built, because the array copies the handle's value.
  ASSERT_EQ(KsCreateClock(video_, &create, &clock), static_cast<DWORD>(ERROR_SUCCESS));
  // Must follow the order of Target's enumerators, since the loop indexes it with the cast target.
  // A new Target needs its handle at the matching place.
  const HANDLE objects[] = {video_, videoPin, audio_, audioPin, clock};

  // A copy, because the table is constant and one more row depends on the board under test.
  std::vector<PropertyCase> cases(std::begin(kPropertyCases), std::end(kPropertyCases));
  const bool defaultsItem = GetParam().family->defaultsItem;
  // The one item whose presence differs between families: with defaultsItem it succeeds and
  // returns 4 bytes, without it the same request gives ERROR_NOT_FOUND and 0 bytes.
  cases.push_back({defaultsItem ? "default settings" : "default settings, which the family has not",
                   Target::kVideoFilter, kCaptureSettingsSet, kDefaultSettings, kGet, kPropertyBytes, 0, 4,
                   defaultsItem ? static_cast<DWORD>(ERROR_SUCCESS) : static_cast<DWORD>(ERROR_NOT_FOUND),
                   defaultsItem ? 4u : 0u});
  for (const PropertyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // 64 bytes, more than the longest request of the table, which is 40; a row with a longer
    // requestBytes needs a larger array. The 64-bit words give the alignment KSPROPERTY requires,
    // and the zeros fill the words no row sets.
    uint64_t request[8] = {};
    auto* property = reinterpret_cast<KSPROPERTY*>(request);
    property->Set = c.set;
    property->Id = c.id;
    property->Flags = c.flags;
    // Harmless for requests without an id: the array has room for it, and requestBytes decides
    // whether it is sent.
    reinterpret_cast<KSP_NODE*>(request)->NodeId = c.instance;
    // Nothing fills the value for a set request, so what is sent is the buffer's own pattern. The
    // rows that set a pin state and a master clock count on that pattern being neither a valid
    // state nor a clock's handle.
    PatternBuffer value(c.valueBytes);
    const Reply reply = SendProperty(objects[static_cast<int>(c.target)], request, c.requestBytes, value);
    EXPECT_TRUE(AnsweredWith(reply, c.error, c.returned, value));
  }
  // Closed in the reverse order of creation. The two filters stay open, as the fixture holds their
  // handles.
  CloseHandle(clock);
  CloseHandle(audioPin);
  CloseHandle(videoPin);
}

// The request of a data intersection: KSP_PIN, the KSMULTIPLE_ITEM and its ranges, and the bytes sent.
struct IntersectionRequest {
  // 2048 zeroed bytes, aligned for the 8-byte members of the structures laid over them. The vector
  // is never resized, so references from the accessors stay valid while the request lives.
  std::vector<uint64_t> storage = std::vector<uint64_t>(256);
  // The number of bytes sent, kept apart from List().Size so that a case can make the two
  // disagree. It starts at 40, 32 for KSP_PIN and 8 for the list header, which is a request with
  // an empty list.
  ULONG length = sizeof(KSP_PIN) + sizeof(KSMULTIPLE_ITEM);

  KSP_PIN& Pin() { return *reinterpret_cast<KSP_PIN*>(storage.data()); }
  // The list header follows KSP_PIN directly, at byte 32.
  KSMULTIPLE_ITEM& List() { return *reinterpret_cast<KSMULTIPLE_ITEM*>(&Pin() + 1); }
  // The offset counts from the end of the list header, so Range(0) is at byte 40 of the request. A
  // second range lies at the first one's size rounded up to 8.
  KSDATARANGE& Range(ULONG offset) {
    return *reinterpret_cast<KSDATARANGE*>(reinterpret_cast<uint8_t*>(&List() + 1) + offset);
  }
  // The same bytes as Range(0), read as a video range; meaningful only when the first range
  // appended was a video one.
  KS_DATARANGE_VIDEO& Video() { return reinterpret_cast<KS_DATARANGE_VIDEO&>(Range(0)); }
  // Likewise for an audio range, so only the cases on the audio filter may use it.
  KSDATARANGE_AUDIO& Audio() { return reinterpret_cast<KSDATARANGE_AUDIO&>(Range(0)); }
  // Appends a range to the list, 8-byte aligned, and counts it.
  void Append(const std::vector<uint64_t>& range) {
    // The range states its own size, so FormatSize must be right in the source. The vector may be
    // longer than that; the surplus is not copied.
    const ULONG bytes = reinterpret_cast<const KSDATARANGE*>(range.data())->FormatSize;
    // Writes at the current end of the request, so ranges go in before a case changes the length.
    // There is no bounds check: all ranges together must fit in the 2048 bytes.
    std::memcpy(reinterpret_cast<uint8_t*>(storage.data()) + length, range.data(), bytes);
    // Rounds up to a multiple of 8, where the next range must start: 84 becomes 91 & ~7 = 88,
    // while 296 stays 296. The padding keeps the zeros of the storage.
    const ULONG aligned = (bytes + 7) & ~7u;
    // Size includes the list header, so it must already be 8 before the first call. With one range
    // of 296 bytes it becomes 304.
    List().Size += aligned;
    List().Count += 1;
    // Grows by the same amount as the list's size, so length equals 32 + List().Size until a case
    // breaks that on purpose.
    length += aligned;
  }
};

// One intersection request, built correctly and then damaged in one place by change, with the
// answer it must get.
struct IntersectionCase {
  const char* name;
  // Chooses both the handle asked and the kind of range put in the list, so the two agree before
  // the change.
  Target filter;
  // Runs once the range is in the list, so it can edit any part of a complete request. A lambda
  // used here must capture nothing, or it does not convert to a function pointer.
  void (*change)(IntersectionRequest&);
  ULONG valueBytes;
  DWORD error;
  DWORD returned;
};

// For the rows that vary only the size of the value buffer, and for those that must succeed as
// built.
void Unchanged(IntersectionRequest&) {}


// Lists that contradict themselves give ERROR_INVALID_PARAMETER, while readable ranges that fit no
// format give ERROR_NO_MATCH. A range of 63 bytes is too short for any KSDATARANGE and is invalid;
// a video range one byte short of its structure is still a readable data range and merely matches
// nothing. A count of 0 also ends in ERROR_NO_MATCH, as there is no range to try.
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

TEST_P(RequestStatus, IntersectionListsWhoseCountsDisagreeWithTheirLength) {
  // Both ranges are taken from the driver once and reused. Append copies them, so the changes of a
  // case never reach these originals.
  const std::vector<uint64_t> videoRange = VideoRangeOf(video_, 0, 16, kFourccYuy2, kWidth, kHeight);
  const std::vector<uint64_t> audioRange = FirstDataRange(audio_, 0);
  for (const IntersectionCase& c : kIntersectionCases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so the damage of one does not carry over to the next.
    IntersectionRequest request;
    request.Pin().Property = Identifier(KSPROPSETID_Pin, KSPROPERTY_PIN_DATAINTERSECTION, kGet);
    // An empty list is its header alone: size 8, count 0. Append adds to these numbers, so they
    // must be set first.
    request.List() = KSMULTIPLE_ITEM{sizeof(KSMULTIPLE_ITEM), 0};
    request.Append(c.filter == Target::kAudioFilter ? audioRange : videoRange);
    // Must come after Append, which would otherwise add to a changed size or count and copy the
    // range over an edited one.
    c.change(request);
    PatternBuffer value(c.valueBytes);
    EXPECT_TRUE(AnsweredWith(SendProperty(Filter(c.filter), request.storage.data(), request.length, value), c.error,
                             c.returned, value));
  }
}

// An audio range comes first in a request to the video filter: well formed, but of no use there.
// The driver has to step over it by its aligned size and answer from the video range behind it,
// rather than fail on the first mismatch.
TEST_P(RequestStatus, AListWhoseFirstRangeMatchesNothingIsAnsweredFromTheNext) {
  IntersectionRequest request;
  request.Pin().Property = Identifier(KSPROPSETID_Pin, KSPROPERTY_PIN_DATAINTERSECTION, kGet);
  request.List() = KSMULTIPLE_ITEM{sizeof(KSMULTIPLE_ITEM), 0};
  request.Append(FirstDataRange(audio_, 0));
  // Asks for 32 bits, which the checks below look for in the answer to show that it came from this
  // range.
  request.Append(VideoRangeOf(video_, 0, 32, 0, kWidth, kHeight));
  PatternBuffer value(4096);
  const Reply reply = SendProperty(video_, request.storage.data(), request.length, value);
  // ASSERT, because the header read below holds an answer only when the request succeeded.
  ASSERT_TRUE(AnsweredWith(reply, ERROR_SUCCESS, kVideoFormatBytes, value));
  // The answer is a KSDATAFORMAT of 64 bytes with the video header straight after it.
  const auto* info = reinterpret_cast<const KS_VIDEOINFOHEADER*>(value.Data() + sizeof(KSDATAFORMAT));
  EXPECT_EQ(info->bmiHeader.biBitCount, 32);
  // 32 bits are 4 bytes a pixel; 720 by 480, for example, would be 1,382,400 bytes.
  EXPECT_EQ(info->bmiHeader.biSizeImage, static_cast<DWORD>(kWidth * kHeight * 4));
}

// The width and height of a caller's range pass through the intersection; an image size that does not fit in 32 bits
// must not come back wrapped.
TEST_P(RequestStatus, AnIntersectionWhoseImageSizeOverflowsIsRefused) {
  IntersectionRequest request;
  request.Pin().Property = Identifier(KSPROPSETID_Pin, KSPROPERTY_PIN_DATAINTERSECTION, kGet);
  request.List() = KSMULTIPLE_ITEM{sizeof(KSMULTIPLE_ITEM), 0};
  request.Append(VideoRangeOf(video_, 0, 32, 0, kWidth, kHeight));
  // Edited after Append, as Video() refers to the copy inside the request. 65536 x 65536 pixels is
  // 2^32, and at 4 bytes each 2^34 bytes; cut to 32 bits, both come out as 0, so a wrapped result
  // would look like an empty image.
  request.Video().VideoInfoHeader.bmiHeader.biWidth = 65536;
  request.Video().VideoInfoHeader.bmiHeader.biHeight = 65536;
  PatternBuffer value(4096);
  // The value buffer has room for a whole format, so the refusal can only be about the dimensions
  // and not about space.
  EXPECT_TRUE(AnsweredWith(SendProperty(video_, request.storage.data(), request.length, value), ERROR_INVALID_PARAMETER,
                           0, value));
}

// Runs every RequestStatus test above once for each board of the list. The boards must have audio,
// because the tests open an audio pin and read the audio filter's data range.
INSTANTIATE_TEST_SUITE_P(Boards, RequestStatus, ::testing::ValuesIn(test_boards::kRepresentativeAudioBoards),
                         test_boards::RowName{});

}  // namespace
