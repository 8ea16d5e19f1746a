// The strict format negotiation over the single-pin test family: the intersection answers only a caller range whose
// caps are the offered range's own and sizes its answer from the caller's header, refusing headers shorter than a
// bitmap header and frame intervals of 0 or less before it writes anything; SetDataFormat takes only the range's own
// width, signed height and compression, refuses NV12 that is not 12 bits at 3/2 bytes a pixel, and publishes what it
// accepts as channel 0's output.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/common/ks_guids.h"
#include "platform/ks/file_objects.h"
#include "platform/ks/filter.h"
#include "platform/ks/ks_device.h"
#include "tests/forms/single_pin_family.h"

namespace {

using single_pin::Connection;
using single_pin::Pin;
using Bytes = std::vector<uint8_t>;

// Fill byte for answer buffers: anything the handler writes shows up as a byte that is no longer
// 0xEE, which is how the tests prove that a refusal wrote nothing.
constexpr uint8_t kUntouched = 0xEE;
// Indices into single_pin::kRanges.Ranges, so they have to follow the order of that table.
constexpr ULONG kYuy2Row = 0, kRgb24Row = 1, kRgb32Row = 2, kNv12Row = 3, kPortraitRow = 4;

// Returns a reference into the shared table. Intersect and SetFormatOf copy the row before passing
// a writable pointer on, so that one test can't change the range another one uses.
const KS_DATARANGE_VIDEO& Offered(ULONG row) { return single_pin::kRanges.Ranges[row]; }

// A filter of the family as the class driver holds it, and an IRP of an application's handle on it, so that the
// intersection finds the filter and its component ID.
class IntersectionRig {
 public:
  // Builds from the outside in: the device object first, because the filter record is made from it
  // and takes its header as parent, then the file object that names the filter, then the IRP on
  // that file. `version` becomes the component ID's Version, which the handler checks: the tests
  // get answers with 1 and 2 and a refusal with 0 and 3.
  explicit IntersectionRig(ULONG version) {
    platform::InitKsObject(deviceRecord_.ks, platform::KsObjectKind::kDevice, nullptr, &deviceRecord_.mutex,
                           &deviceRecord_);
    deviceRecord_.ks.object.Context = &device_;
    filterRecord_ = std::make_unique<platform::FilterRecord>(deviceRecord_);
    platform::InitKsObject(filterRecord_->ks, platform::KsObjectKind::kFilter, &deviceRecord_.ks.header,
                           &filterRecord_->control, filterRecord_.get());
    componentId_.Version = version;
    descriptor_.ComponentId = &componentId_;
    filterRecord_->ks.object.Descriptor = &descriptor_;
    file_ = platform::NewFileObject(platform::FileKind::kFilter, &deviceRecord_);
    file_->filter = filterRecord_.get();
    irp_ = std::make_unique<platform::ClassIrp>(IRP_MJ_DEVICE_CONTROL, file_);
  }
  // The IRP was made on the file object, so it goes first. The members then go in reverse order of
  // declaration, which drops the filter record before the device record it was built on.
  ~IntersectionRig() {
    irp_.reset();
    platform::DestroyFileObject(file_);
  }

  // The intersection of `caller` with range `row` into `bufferSize` bytes of a buffer 8 bytes longer, pre-filled.
  NTSTATUS Intersect(const Bytes& caller, ULONG row, ULONG bufferSize) {
    // The 8 extra bytes catch a write past bufferSize, and they keep data.data() pointing at real
    // storage when bufferSize is 0.
    data.assign(bufferSize + 8, kUntouched);
    // Cleared for each call, so that a size seen afterwards was set by this call and not by an
    // earlier one.
    dataSize = 0;
    KS_DATARANGE_VIDEO offered = Offered(row);
    auto* callerRange = reinterpret_cast<PKSDATARANGE>(const_cast<uint8_t*>(caller.data()));
    return Pin::IntersectHandler(nullptr, irp_->get(), nullptr, callerRange, &offered.DataRange, bufferSize,
                                 data.data(), &dataSize);
  }

  Bytes data;
  ULONG dataSize = 0;

 private:
  // Declared ahead of deviceRecord_, whose Context points at it, so it outlives the record.
  single_pin::Device device_{};
  platform::DeviceRecord deviceRecord_;
  std::unique_ptr<platform::FilterRecord> filterRecord_;
  KSCOMPONENTID componentId_{};
  KSFILTER_DESCRIPTOR descriptor_{};
  platform::FileObject* file_ = nullptr;
  std::unique_ptr<platform::ClassIrp> irp_;
};

// A caller range: range `row` as offered, followed by `extra` bytes of a longer bitmap header.
Bytes CallerOf(ULONG row, ULONG extra = 0) {
  // The extra bytes start as zeroes and count in FormatSize, but biSize stays as offered. A case
  // that wants them to belong to the bitmap header has to raise biSize itself.
  Bytes caller(sizeof(KS_DATARANGE_VIDEO) + extra, 0);
  std::memcpy(caller.data(), &Offered(row), sizeof(KS_DATARANGE_VIDEO));
  reinterpret_cast<KS_DATARANGE_VIDEO*>(caller.data())->DataRange.FormatSize = static_cast<ULONG>(caller.size());
  return caller;
}
// The reference points into the vector's storage, so it holds only until the vector is resized.
KS_DATARANGE_VIDEO& RangeIn(Bytes& caller) { return *reinterpret_cast<KS_DATARANGE_VIDEO*>(caller.data()); }

// Lets a case flip single bytes of the caps without naming the field they belong to.
constexpr size_t kCapsOffset = offsetof(KS_DATARANGE_VIDEO, ConfigCaps);

// Each case spoils one thing in a caller that otherwise equals the RGB32 row, so the refusal can
// only come from that edit.
TEST(StrictIntersection, OnlyACallerWithTheOfferedCapsByteForByteMatches) {
  struct Case {
    const char* name;
    void (*edit)(Bytes&);
  };
  // Flipping one bit in the first, a middle and the last byte of the caps catches a comparison
  // that starts late or stops early. FormatSize 295 is one below the 296 bytes of a
  // KS_DATARANGE_VIDEO.
  const Case cases[] = {
      {"the caps' first byte", [](Bytes& c) { c[kCapsOffset] ^= 1; }},
      {"the caps' 60th byte", [](Bytes& c) { c[kCapsOffset + 60] ^= 0x80; }},
      {"the caps' last byte", [](Bytes& c) { c[kCapsOffset + sizeof(KS_VIDEO_STREAM_CONFIG_CAPS) - 1] ^= 1; }},
      {"another specifier", [](Bytes& c) { RangeIn(c).DataRange.Specifier = ks_guids::kFormatTypeVideo; }},
      {"FormatSize 295", [](Bytes& c) { RangeIn(c).DataRange.FormatSize = 295; }},
      {"temporal compression", [](Bytes& c) { RangeIn(c).bTemporalCompression = 1; }},
      {"memory allocation flags", [](Bytes& c) { RangeIn(c).MemoryAllocationFlags = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntersectionRig rig(1);
    Bytes caller = CallerOf(kRgb32Row);
    c.edit(caller);
    // 152 bytes hold the whole answer (a 64-byte KSDATAFORMAT and an 88-byte video info), so a
    // short buffer can't be the reason for the refusal.
    EXPECT_EQ(rig.Intersect(caller, kRgb32Row, 152), STATUS_NO_MATCH);
    EXPECT_EQ(rig.data, Bytes(rig.data.size(), kUntouched));
  }
  // The caller's YUY2 range against the RGB32 one: the caps differ in their bit rate.
  IntersectionRig rig(1);
  EXPECT_EQ(rig.Intersect(CallerOf(kYuy2Row), kRgb32Row, 152), STATUS_NO_MATCH);
}

TEST(StrictIntersection, RefusesHeadersItCannotAnswerFromBeforeWritingAnything) {
  struct Case {
    const char* name;
    ULONG extra;
    void (*edit)(Bytes&);
  };
  // The sizes count from the start of the bitmap header. With 4 extra bytes the range holds 44 of
  // them, so a biSize of 48 runs 4 past the end. For 0xFFFFFFD0, the 112 bytes ahead of the bitmap
  // header plus biSize wrap to 64 in 32 bits, which would look like a small answer. A width of
  // 0x7FFFFFFF at 4 bytes a pixel exceeds 32 bits in a single row.
  const Case cases[] = {
      {"a 24-byte bitmap header", 0, [](Bytes& c) { RangeIn(c).VideoInfoHeader.bmiHeader.biSize = 24; }},
      {"a 0-byte bitmap header", 0, [](Bytes& c) { RangeIn(c).VideoInfoHeader.bmiHeader.biSize = 0; }},
      {"AvgTimePerFrame 0", 0, [](Bytes& c) { RangeIn(c).VideoInfoHeader.AvgTimePerFrame = 0; }},
      {"AvgTimePerFrame -166666", 0, [](Bytes& c) { RangeIn(c).VideoInfoHeader.AvgTimePerFrame = -166666; }},
      {"a header running 4 bytes past the range", 4, [](Bytes& c) { RangeIn(c).VideoInfoHeader.bmiHeader.biSize = 48; }},
      {"a header size that wraps", 0, [](Bytes& c) { RangeIn(c).VideoInfoHeader.bmiHeader.biSize = 0xFFFFFFD0; }},
      {"an image size past 32 bits", 0, [](Bytes& c) { RangeIn(c).VideoInfoHeader.bmiHeader.biWidth = 0x7FFFFFFF; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntersectionRig rig(1);
    Bytes caller = CallerOf(kRgb32Row, c.extra);
    c.edit(caller);
    // Room for the answer a 24-byte header would give (24 + 112 bytes), and for the usual one.
    for (ULONG buffer : {136u, 152u}) {
      EXPECT_EQ(rig.Intersect(caller, kRgb32Row, buffer), STATUS_INVALID_PARAMETER);
      EXPECT_EQ(rig.data, Bytes(rig.data.size(), kUntouched));
      // The required size isn't reported either: the header is refused before the handler
      // announces a length based on it.
      EXPECT_EQ(rig.dataSize, 0u);
    }
  }
}

TEST(StrictIntersection, AFilterOutsideTheChannelsOrNoFilterIsRefused) {
  // The values on either side of the two channels: 0 lies below the first and 3 above the second.
  for (ULONG version : {0u, 3u}) {
    IntersectionRig rig(version);
    EXPECT_EQ(rig.Intersect(CallerOf(kRgb32Row), kRgb32Row, 152), STATUS_INVALID_PARAMETER) << version;
  }
  KS_DATARANGE_VIDEO offered = Offered(kRgb32Row);
  Bytes caller = CallerOf(kRgb32Row);
  Bytes data(152, kUntouched);
  ULONG size = 0;
  // Without an IRP there is no filter to look up, and the status differs from the one for a filter
  // whose version is out of range.
  EXPECT_EQ(Pin::IntersectHandler(nullptr, nullptr, nullptr, reinterpret_cast<PKSDATARANGE>(caller.data()),
                                  &offered.DataRange, 152, data.data(), &size),
            STATUS_UNSUCCESSFUL);
}

TEST(StrictIntersection, TheAnswerIsTheOfferedHeaderAndTheCallersVideoInfoSizedByItsRows) {
  struct Case {
    const char* name;
    ULONG row;
    ULONG extra;        // bytes of bitmap header past the 40
    LONG callerHeight;  // the caller's biHeight, 0 for the range's
    ULONG imageBytes;
  };
  // Image bytes are row bytes times the height's magnitude. For NV12, 1920 pixels at 12 bits make
  // 2880 bytes, and 1080 such rows make 3110400. The top-down case gives -1080 and must yield the
  // same size as 1080, not a negative or wrapped one.
  const Case cases[] = {
      {"RGB32 1920 x 1080", kRgb32Row, 0, 0, 1920 * 4 * 1080},
      {"RGB24 1920 x 1080: rows of 5760", kRgb24Row, 0, 0, 5760 * 1080},
      {"NV12: 12 bits a pixel in rows of 2880 bytes", kNv12Row, 0, 0, 2880 * 1080},
      {"YUY2", kYuy2Row, 0, 0, 3840 * 1080},
      {"RGB32 top-down: the height's magnitude", kRgb32Row, 0, -1080, 1920 * 4 * 1080},
      {"portrait RGB32 with an 8-byte longer header", kPortraitRow, 8, 0, 1080 * 4 * 1920},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntersectionRig rig(2);
    Bytes caller = CallerOf(c.row, c.extra);
    KS_BITMAPINFOHEADER& bmi = RangeIn(caller).VideoInfoHeader.bmiHeader;
    // Makes the header claim the trailing bytes: in the portrait case biSize goes from 40 to 48
    // and the answer from 152 to 160 bytes.
    bmi.biSize += c.extra;
    bmi.biSizeImage = 1;  // the caller's image size is not kept
    if (c.callerHeight != 0) bmi.biHeight = c.callerHeight;
    // Distinct values from 0x40 up show that the tail of a longer header is copied in order and
    // not just zero-filled.
    for (ULONG e = 0; e < c.extra; ++e) caller[sizeof(KS_DATARANGE_VIDEO) + e] = static_cast<uint8_t>(0x40 + e);
    const ULONG size = 152 + c.extra;

    // A length of 0 is the size query: it answers STATUS_BUFFER_OVERFLOW together with the size
    // needed. A buffer that is merely too short, here by one byte, gets STATUS_BUFFER_TOO_SMALL
    // instead.
    ASSERT_EQ(rig.Intersect(caller, c.row, 0), STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(rig.dataSize, size);
    EXPECT_EQ(rig.Intersect(caller, c.row, size - 1), STATUS_BUFFER_TOO_SMALL);
    // Covers both calls so far only in part, since each Intersect refills the buffer: this checks
    // the call that was one byte short.
    EXPECT_EQ(rig.data, Bytes(rig.data.size(), kUntouched));

    ASSERT_EQ(rig.Intersect(caller, c.row, size), STATUS_SUCCESS);
    EXPECT_EQ(rig.dataSize, size);
    // The first 64 bytes come from the offered range, not from the caller. Only FormatSize and
    // SampleSize are replaced, by the answer's length and the computed image size.
    KSDATAFORMAT expectedHeader = Offered(c.row).DataRange;
    expectedHeader.FormatSize = size;
    expectedHeader.SampleSize = c.imageBytes;
    EXPECT_EQ(std::memcmp(rig.data.data(), &expectedHeader, sizeof expectedHeader), 0);
    // Everything after the header comes from the caller, from its video info to its last extra
    // byte, so a height of -1080 stays negative. Only biSizeImage is replaced.
    Bytes expectedInfo(caller.begin() + offsetof(KS_DATARANGE_VIDEO, VideoInfoHeader), caller.end());
    reinterpret_cast<KS_VIDEOINFOHEADER*>(expectedInfo.data())->bmiHeader.biSizeImage = c.imageBytes;
    EXPECT_EQ(Bytes(rig.data.begin() + sizeof(KSDATAFORMAT), rig.data.begin() + size), expectedInfo);
    // The bytes behind the answer must still hold the fill.
    EXPECT_EQ(Bytes(rig.data.begin() + size, rig.data.end()), Bytes(8, kUntouched));
  }
}

// SetDataFormat on pin `pin` for range `row`, under the filter's control mutex as the class driver calls it.
NTSTATUS SetFormatOf(PKSPIN pin, PKSDATAFORMAT oldFormat, ULONG row) {
  // A copy, because DispatchSetFormat takes a writable pointer to the range. The proposed format
  // isn't an argument here: the handler finds it through the pin's ConnectionFormat, which the
  // tests set beforehand.
  KS_DATARANGE_VIDEO range = Offered(row);
  KsAcquireControl(pin);
  const NTSTATUS status = Pin::DispatchSetFormat(pin, oldFormat, nullptr, &range.DataRange, nullptr);
  KsReleaseControl(pin);
  return status;
}

// The range's own connection format, as an intersection answers it.
Connection ConnectionOfRow(ULONG row) {
  Connection c{};
  c.format = Offered(row).DataRange;
  // The copied header still carries the size of a range (296), so it is set to the size of a
  // connection format.
  c.format.FormatSize = sizeof c;
  c.info = Offered(row).VideoInfoHeader;
  return c;
}

// The three output values a taken format publishes, with a comparison so that a test can check
// them together.
struct Published {
  ULONG width, height, rate;
  bool operator==(const Published&) const = default;
};
// Reads the channel's record 0, the one the test below fills with its marker values.
Published PublishedOf(single_pin::Device& device, ULONG channel) {
  const forms::ChannelFormat& record = device.m_ChannelFormat[channel][0];
  return {record.OutputWidth, record.OutputHeight, record.OutputRate};
}

TEST(StrictSetFormat, TakesOnlyTheRangesGeometryAndWholeImagesAndPublishesWhatItTakes) {
  struct Case {
    const char* name;
    ULONG row;
    void (*edit)(Connection&);
    NTSTATUS status;
  };
  // A format that isn't the range's own gets STATUS_NO_MATCH; one that matches but has unusable
  // numbers gets STATUS_INVALID_PARAMETER. An NV12 image of 1920 x 1080 needs 3110400 bytes, so
  // 2073600, one byte a pixel, is refused. A biSize of 44 ends at byte 156 of a 152-byte format.
  const Case cases[] = {
      {"RGB32 1920 x 1080 at 60", kRgb32Row, [](Connection&) {}, STATUS_SUCCESS},
      {"portrait RGB32 at 25", kPortraitRow, [](Connection&) {}, STATUS_SUCCESS},
      {"NV12 at 12 bits, 3/2 bytes a pixel", kNv12Row, [](Connection&) {}, STATUS_SUCCESS},
      {"biHeight -1080 against 1080", kRgb32Row, [](Connection& c) { c.info.bmiHeader.biHeight = -1080; },
       STATUS_NO_MATCH},
      {"another width", kRgb32Row, [](Connection& c) { c.info.bmiHeader.biWidth = 1280; }, STATUS_NO_MATCH},
      {"YUY2 against the RGB range", kRgb32Row,
       [](Connection& c) { c.info.bmiHeader.biCompression = ks_guids::kFourccYuy2; }, STATUS_NO_MATCH},
      {"another specifier", kRgb32Row, [](Connection& c) { c.format.Specifier = ks_guids::kFormatTypeVideo; },
       STATUS_NO_MATCH},
      {"FormatSize 151", kRgb32Row, [](Connection& c) { c.format.FormatSize = 151; }, STATUS_NO_MATCH},
      {"NV12 naming 16 bits", kNv12Row, [](Connection& c) { c.info.bmiHeader.biBitCount = 16; },
       STATUS_INVALID_PARAMETER},
      {"NV12 with an image of one byte a pixel", kNv12Row,
       [](Connection& c) { c.info.bmiHeader.biSizeImage = 1920 * 1080; }, STATUS_INVALID_PARAMETER},
      {"RGB32 one byte short", kRgb32Row, [](Connection& c) { c.info.bmiHeader.biSizeImage -= 1; },
       STATUS_INVALID_PARAMETER},
      {"AvgTimePerFrame 0", kRgb32Row, [](Connection& c) { c.info.AvgTimePerFrame = 0; }, STATUS_INVALID_PARAMETER},
      {"AvgTimePerFrame -1", kRgb32Row, [](Connection& c) { c.info.AvgTimePerFrame = -1; }, STATUS_INVALID_PARAMETER},
      {"a 24-byte bitmap header", kRgb32Row, [](Connection& c) { c.info.bmiHeader.biSize = 24; },
       STATUS_INVALID_PARAMETER},
      {"a header past the format", kRgb32Row, [](Connection& c) { c.info.bmiHeader.biSize = 44; },
       STATUS_INVALID_PARAMETER},
      {"a header size that wraps", kRgb32Row, [](Connection& c) { c.info.bmiHeader.biSize = 0xFFFFFFD0; },
       STATUS_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connection format = ConnectionOfRow(c.row);
    c.edit(format);
    single_pin::Rig rig;
    // The pin starts with YUY2, which no case proposes as an acceptable format, so a change that
    // was taken can be told from the format held before.
    Connection accepted = ConnectionOfRow(kYuy2Row);
    Pin* pin = rig.AddPin(0, accepted);
    ASSERT_NE(pin, nullptr);
    // Set only after AddPin, so that the pin is created with the accepted format and the edited
    // one is seen only by DispatchSetFormat.
    rig.KsPinOf(0)->ConnectionFormat = &format.format;
    // 7 is not a width, height or rate of the rows used here, so it shows whether the record was
    // written. Channel 1 gets it too, to catch a write to the wrong channel.
    const Published before{7, 7, 7};
    for (ULONG ch = 0; ch < 2; ++ch) {
      rig.device.m_ChannelFormat[ch][0].OutputWidth = before.width;
      rig.device.m_ChannelFormat[ch][0].OutputHeight = before.height;
      rig.device.m_ChannelFormat[ch][0].OutputRate = before.rate;
    }
    // As the class driver asks before Create (no old format) and as a change of a stopped pin's format.
    KSDATAFORMAT old = accepted.format;
    // The cast gives both list elements one type; a plain nullptr beside &old would leave the
    // loop's list type undeducible.
    for (PKSDATAFORMAT oldFormat : {static_cast<PKSDATAFORMAT>(nullptr), &old}) {
      EXPECT_EQ(SetFormatOf(rig.KsPinOf(0), oldFormat, c.row), c.status);
      const KS_BITMAPINFOHEADER& wanted = Offered(c.row).VideoInfoHeader.bmiHeader;
      // The rate is 10000000 (100 ns units in a second) divided by the frame interval, rounded
      // down: 166666 gives 60.
      const Published expected =
          c.status == STATUS_SUCCESS
              ? Published{static_cast<ULONG>(wanted.biWidth), static_cast<ULONG>(wanted.biHeight),
                          static_cast<ULONG>(10000000 / Offered(c.row).VideoInfoHeader.AvgTimePerFrame)}
              : before;
      EXPECT_EQ(PublishedOf(rig.device, 0), expected);
      EXPECT_EQ(PublishedOf(rig.device, 1), before);
    }
    // A change that was taken is the pin's format from then on.
    const LONG heldWidth = pin->m_pVideoInfo->bmiHeader.biWidth;
    EXPECT_EQ(heldWidth, c.status == STATUS_SUCCESS ? format.info.bmiHeader.biWidth : 1920);
    // The width alone can't show a change, because the RGB32 and NV12 rows are 1920 wide like the
    // YUY2 one.
    EXPECT_EQ(pin->m_pVideoInfo->bmiHeader.biCompression,
              c.status == STATUS_SUCCESS ? format.info.bmiHeader.biCompression : ks_guids::kFourccYuy2);
  }
}

TEST(StrictSetFormat, PublishesAtConnectionBeforeThePinLeavesStopAndRefusesAChangeOnceItRuns) {
  Connection yuy2 = ConnectionOfRow(kYuy2Row);
  Connection portrait = ConnectionOfRow(kPortraitRow);
  single_pin::Rig rig;
  Pin* pin = rig.AddPin(0, yuy2);
  ASSERT_NE(pin, nullptr);
  // No old format means a connection being made: the geometry is published although the pin is
  // still stopped, as the next two checks show.
  ASSERT_EQ(SetFormatOf(rig.KsPinOf(0), nullptr, kYuy2Row), STATUS_SUCCESS);
  EXPECT_EQ(pin->m_nState, KSSTATE_STOP);
  EXPECT_EQ(PublishedOf(rig.device, 0), (Published{1920, 1080, 60}));

  ASSERT_EQ(rig.Step(0, KSSTATE_RUN), STATUS_SUCCESS);
  rig.KsPinOf(0)->ConnectionFormat = &portrait.format;
  KSDATAFORMAT old = yuy2.format;
  // The portrait format is one a stopped pin takes, so only the running state can cause this
  // refusal. Neither the published values nor the pin's own format may move.
  EXPECT_EQ(SetFormatOf(rig.KsPinOf(0), &old, kPortraitRow), STATUS_INVALID_DEVICE_STATE);
  EXPECT_EQ(PublishedOf(rig.device, 0), (Published{1920, 1080, 60}));
  EXPECT_EQ(pin->m_pVideoInfo->bmiHeader.biWidth, 1920);
}

}  // namespace
