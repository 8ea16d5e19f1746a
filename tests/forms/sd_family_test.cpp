// The reference fill, the standard-definition pin steps and the filter's defaults as board family 3 takes them, over
// the standard-definition test family: each output path against family 3's picture model, the letterbox at the
// output's pitch, the capture-buffer bound, the read index left to RUN, Stop's lines and kept slot, the settings
// value 7 with Match Input over the 20 ranges, and the defaults item through the class driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/common/ks_guids.h"
#include "driver/forms/video/fill_result.h"
#include "driver/forms/video/video_descriptors.h"
#include "driver/forms/video/video_pin.h"
#include "driver/lib/ks/capture_settings.h"
#include "platform/kernel/debug_log.h"
#include "platform/ks/file_objects.h"
#include "platform/ks/property_dispatch.h"
#include "tests/forms/sd_family.h"
#include "tests/forms/pipeline_frames.h"
#include "tests/video/expected_output.h"

namespace {

using forms::kFillMessage;
using forms::kFillWritten;
using sd_family::Connection;
using sd_family::MakeConnection;
using sd_family::Pin;
using sd_family::Rig;
using video_test::FramePipeline;
using video_test::OutputKind;
using Bytes = std::vector<uint8_t>;
using form_rig::ConnectionOf;
using form_rig::RandomFrame;

// Pin ids for AddPin, Step and RangeRows. They also index pins_ in OpenedFilter, so that array
// must list capture first and preview second.
constexpr ULONG kCapture = 0;
constexpr ULONG kPreview = 1;
// Output buffers start out full of this byte. It differs from 0, so padding the fill cleared can
// be told from bytes it left alone.
constexpr uint8_t kUntouched = 0xEE;

// A filter of its own with a running capture pin of `pipeline`'s output format; buffer 0 of its slot holds a random
// captured frame of the input geometry, marked full.
class FillRig {
 public:
  // The picture controls go into channel 0 before the step to RUN. The frame goes in after it,
  // because Slot() reads the slot number the running pin holds.
  explicit FillRig(const FramePipeline& p, bool softwareAdjust = false) : pipeline_(p) {
    pin_ = rig_->AddPin(kCapture, ConnectionOf(p));
    EXPECT_NE(pin_, nullptr);
    // The flag has the opposite sense of softwareAdjust: 0 leaves contrast, brightness and
    // saturation to the fill.
    rig_->device.m_bHwProcAmp = softwareAdjust ? 0 : 1;
    rig_->device.m_nContrast[0] = p.picture.contrast;
    rig_->device.m_nBrightness[0] = p.picture.brightness;
    rig_->device.m_nSaturation[0] = p.picture.saturation;
    EXPECT_EQ(rig_->Step(kCapture, KSSTATE_RUN), STATUS_SUCCESS);
    // Two bytes per input pixel, so 720 x 480 takes 691200 bytes and a 720 x 240 field 345600. The
    // second argument varies with the geometry: 720 x 480 to a width of 640 gives 5040 + 480 + 640
    // = 6160.
    captured_ = RandomFrame(2 * p.inputWidth * p.inputLines, p.inputWidth * 7 + p.inputLines + p.width);
    Record(0, p.inputWidth, p.inputLines, p.interlaced);
    // The copy checks no bound. A pipeline may describe at most one capture buffer of input, 1024
    // x 768 x 2 = 1572864 bytes; larger geometries are claimed through Record, which moves no
    // pixels.
    std::memcpy(Slots().Buffers[Slot()][0], captured_.data(), captured_.size());
  }
  sd_family::VideoSlots& Slots() { return rig_->device.m_VideoSlots[0]; }
  // Usable as an index while the pin holds a slot. A completed Stop sets VideoInfoIndex to
  // kNoSlot, which must not reach Slots().
  ULONG Slot() const { return static_cast<ULONG>(pin_->VideoInfoIndex); }
  // Changes just the description of buffer b, not its bytes, so a test can claim a size the buffer
  // could not hold. Full is the mark the fill has to clear again.
  void Record(ULONG b, ULONG width, ULONG lines, bool interlaced) {
    forms::FrameBufferState& state = Slots().States[Slot()][b];
    state.InputWidth = width;
    state.InputHeight = lines;
    state.Interlaced = interlaced ? 1 : 0;
    state.Full = 1;
  }
  // The fill as the pin's Process calls it: RGB by its absolute height, the others by biHeight.
  LONG Fill(PUCHAR destination, LONG pitch) {
    const KS_BITMAPINFOHEADER& bmi = pin_->m_pVideoInfo->bmiHeader;
    const LONG height = pin_->m_nOutputFormat == forms::kOutputRgb ? static_cast<LONG>(pipeline_.OutputHeight())
                                                                   : bmi.biHeight;
    // The image size comes from the connection and does not grow with the pitch, even when the
    // caller's rows are padded.
    return sd_family::FillVideoFrame(pin_, 0, destination, bmi.biWidth, height, bmi.biSizeImage, pitch);
  }
  const Bytes& Captured() const { return captured_; }

  // Built by its initializer, so it exists before the constructor body adds the pin. It is public
  // because tests change the device between set-up and fill.
  std::unique_ptr<Rig> rig_ = std::make_unique<Rig>();
  // Borrowed from rig_ and not deleted here; it must not be used once the rig is gone.
  Pin* pin_ = nullptr;

 private:
  FramePipeline pipeline_;
  Bytes captured_;
};

TEST(SdFill, EveryFormatAndSizePathGivesFamily3sPicture) {
  struct Case {
    const char* name;
    FramePipeline pipeline;
    int32_t padding;  // bytes past each tight row
    bool softwareAdjust;
  };
  const video_test::PictureControls neutral{};
  // Each case with these controls also sets softwareAdjust, so the change of picture has to come
  // from the fill. The neutral cases leave it off.
  const video_test::PictureControls brighter{150, 100, 170};
  // For interlaced input the line count is that of one field, so 240 lines stand for a 480-row
  // frame. A negative output height asks for a top-down picture.
  const Case cases[] = {
      {"720 x 480 progressive as YUY2: its last row black", {720, 480, false, OutputKind::kYuy2, 720, 480, false, neutral}, 0, false},
      {"720 x 240 fields: 480 rows, the last two repeating rows 477 and 476",
       {720, 240, true, OutputKind::kYuy2, 720, 480, false, neutral}, 64, false},
      {"720 x 288 fields as NV12", {720, 288, true, OutputKind::kNv12, 720, 576, false, neutral}, 0, false},
      {"720 x 480 letterboxed into 720 x 576 YUY2", {720, 480, false, OutputKind::kYuy2, 720, 576, false, neutral}, 0, false},
      {"720 x 480 letterboxed into RGB32, adjusted in software",
       {720, 480, false, OutputKind::kRgb32, 720, 576, false, brighter}, 0, true},
      {"1024 x 768 to 640 x 480 YUY2: the area average of a whole capture buffer",
       {1024, 768, false, OutputKind::kYuy2, 640, 480, false, neutral}, 0, false},
      {"1024 x 768 to 640 x 480 RGB24", {1024, 768, false, OutputKind::kRgb24, 640, 480, false, neutral}, 0, false},
      {"720 x 576 to 720 x 480 NV12", {720, 576, false, OutputKind::kNv12, 720, 480, false, neutral}, 0, false},
      {"640 x 480 enlarged to RGB32 720 x 480 top-down", {640, 480, false, OutputKind::kRgb32, 720, -480, false, neutral}, 0, false},
      {"720 x 576 as RGB24, adjusted in software", {720, 576, false, OutputKind::kRgb24, 720, 576, false, brighter}, 0, true},
      {"720 x 480 as YUY2, adjusted in software, pitched", {720, 480, false, OutputKind::kYuy2, 720, 480, false, brighter}, 32, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FramePipeline& p = c.pipeline;
    FillRig run(p, c.softwareAdjust);
    // The model works from the same captured bytes the rig put into buffer 0, so any difference
    // comes from the conversion and not from the input.
    const Bytes expected = video_test::ExpectedFamily3Picture(p, run.Captured().data());
    // NV12 has a half-height chroma plane below the luma, with rows equally long: 576 luma rows
    // and 288 chroma rows make 864.
    const size_t rows = p.kind == OutputKind::kNv12 ? p.OutputHeight() * 3 / 2 : p.OutputHeight();
    // Dividing the size by the rows gives the row length for each format: 622080 / 864 = 720 for
    // NV12 at 720 x 576, and 691200 / 480 = 1440 for YUY2 at 720 x 480.
    const size_t tightRow = expected.size() / rows;
    const size_t pitch = tightRow + c.padding;
    Bytes output(pitch * rows, kUntouched);
    ASSERT_EQ(run.Fill(output.data(), static_cast<LONG>(pitch)), kFillWritten);
    // Rows are compared one by one because the output may be pitched while the expected picture is
    // tight. The padding is skipped here; the letterbox test below checks it.
    for (size_t row = 0; row < rows; ++row) {
      ASSERT_TRUE(std::equal(expected.begin() + row * tightRow, expected.begin() + (row + 1) * tightRow,
                             output.begin() + row * pitch))
          << "row " << row;
    }
  }
}

TEST(SdFill, TheLetterboxFollowsTheOutputPitch) {
  const FramePipeline p{720, 480, false, OutputKind::kYuy2, 720, 576, false, {}};
  // A YUY2 row of 720 pixels takes 1440 bytes. The pitches are thus an exact fit, 96 bytes of
  // padding, and 160 bytes too few.
  for (LONG pitch : {1440, 1536, 1280}) {
    SCOPED_TRACE(pitch);
    FillRig run(p);
    const Bytes tight = video_test::ExpectedFamily3Picture(p, run.Captured().data());
    Bytes output(static_cast<size_t>(pitch) * 576, kUntouched);
    // The result is kFillWritten for the short pitch too, so the return value does not tell
    // whether any byte reached the output; the buffer has to be inspected.
    ASSERT_EQ(run.Fill(output.data(), pitch), kFillWritten);
    if (pitch < 1440) {
      EXPECT_EQ(output, Bytes(output.size(), kUntouched));  // a pitch below the row: nothing written
      continue;
    }
    for (size_t row = 0; row < 576; ++row) {
      const auto out = output.begin() + row * pitch;
      ASSERT_TRUE(std::equal(tight.begin() + row * 1440, tight.begin() + (row + 1) * 1440, out)) << "row " << row;
      // Padding must come out as 0 and not as the 0xEE it started with. At 1536 that covers bytes
      // 1440 to 1535 of each row; at 1440 the range is empty and the check holds trivially.
      ASSERT_TRUE(std::all_of(out + 1440, out + pitch, [](uint8_t b) { return b == 0; })) << "row " << row;
    }
  }
}

TEST(SdFill, OnlyGeometriesWithinOneCaptureBufferAreFilledAndEveryOneFreesItsBuffer) {
  struct Case {
    const char* name;
    ULONG transport;
    ULONG width, lines;
    bool interlaced;
    LONG result;
  };
  // The limit is 1572864 bytes. 1024 x 769 exceeds it by one row of 2048, and 1920 x 540 needs
  // 2073600. 712 x 480 would fit, so its refusal is due to the width: 712 / 16 is 44.5, while 720
  // / 16 is 45.
  const Case cases[] = {
      {"1024 x 768: exactly one capture buffer", 0, 1024, 768, false, kFillWritten},
      {"1024 x 769", 0, 1024, 769, false, kFillMessage},
      {"the 1920 x 1080 fields the channel starts with", 0, 1920, 540, true, kFillMessage},
      {"no width", 0, 0, 480, false, kFillMessage},
      {"transport 1 at 720 wide: whole 16-pixel groups", 1, 720, 480, false, kFillWritten},
      {"transport 1 at 712 wide: the 8-pixel layout is never this family's", 1, 712, 480, false, kFillMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rig is set up with a geometry that fits, since its constructor copies real pixels. The
    // case's transport and size replace it just before the fill.
    FillRig run({720, 480, false, OutputKind::kYuy2, 640, 480, false, {}});
    run.rig_->device.m_nTransport = c.transport;
    run.Record(0, c.width, c.lines, c.interlaced);
    Bytes output(2 * 640 * 480, kUntouched);
    EXPECT_EQ(run.Fill(output.data(), 1280), c.result);
    // This holds for refused frames as well: the buffer is given back and the read index moves
    // from 0 to 1, so a bad geometry cannot leave the pin stuck on one buffer.
    EXPECT_EQ(run.Slots().States[run.Slot()][0].Full, 0u);
    EXPECT_EQ(run.pin_->m_nReadIndex, 1u);
    if (c.result == kFillMessage) {
      EXPECT_EQ(output, Bytes(output.size(), kUntouched));
    }
  }
}

TEST(SdPinStates, AcquireLeavesTheReadIndexToRunButForgetsTheLastRunsBuffer) {
  Rig rig;
  Pin* pin = rig.AddPin(kCapture, MakeConnection(720, 480, ks_guids::kFourccYuy2, 16));
  ASSERT_NE(pin, nullptr);
  // Both values differ from the 0 and -1 the resets write, so each reset shows at the step that
  // makes it.
  pin->m_nReadIndex = 2;
  pin->m_nLastBuffer = 1;
  ASSERT_EQ(rig.Step(kCapture, KSSTATE_ACQUIRE), STATUS_SUCCESS);
  EXPECT_EQ(pin->m_nReadIndex, 2u);
  // -1 means no last buffer, as 0 is a valid buffer index.
  EXPECT_EQ(pin->m_nLastBuffer, -1);
  ASSERT_EQ(rig.Step(kCapture, KSSTATE_PAUSE), STATUS_SUCCESS);
  EXPECT_EQ(pin->m_nReadIndex, 2u);
  ASSERT_EQ(rig.Step(kCapture, KSSTATE_RUN), STATUS_SUCCESS);
  EXPECT_EQ(pin->m_nReadIndex, 0u);
}

TEST(SdPinStates, StopKeepsTheSlotWhileAPassIsInsideAndGivesItBackWithoutReleaseLines) {
  Rig rig;
  const Connection format = MakeConnection(720, 480, ks_guids::kFourccYuy2, 16);
  Pin* capture = rig.AddPin(kCapture, format);
  Pin* preview = rig.AddPin(kPreview, format);
  ASSERT_NE(capture, nullptr);
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(rig.Step(kCapture, KSSTATE_RUN), STATUS_SUCCESS);
  ASSERT_EQ(rig.Step(kPreview, KSSTATE_RUN), STATUS_SUCCESS);
  // The slot numbers are saved while both pins run, because a completed Stop overwrites
  // VideoInfoIndex and the allocation could then no longer be looked up.
  const LONG captureSlot = capture->VideoInfoIndex;
  const LONG previewSlot = preview->VideoInfoIndex;

  // The preview pin stops while a pass is inside: the wait for it runs out, the slot stays with the pin.
  platform::ClearDebugLog();
  rig.HoldPass();
  // The step succeeds although the wait timed out; the kept slot and the log line are what show
  // the timeout.
  ASSERT_EQ(rig.Step(kPreview, KSSTATE_STOP), STATUS_SUCCESS);
  EXPECT_EQ(preview->VideoInfoIndex, previewSlot);
  EXPECT_TRUE(rig.device.VideoSlotAllocated(0, static_cast<ULONG>(previewSlot)));
  // The whole line is compared, so the spelling has to match the driver's log text exactly.
  // pinId=1 is the preview pin and inProcess=1 the pass still held.
  EXPECT_EQ(platform::DebugLogLinesWith("Stop drain timeout"),
            std::vector<std::string>{"[ZR][LIFE][WARN] Stop drain timeout pinId=1 ref=1 videoIndex=" +
                                     std::to_string(previewSlot) + " inProcess=1 - skip RleaseVideoBuffer"});
  // The pass has to end before the capture pin stops, or that stop would also find a pass inside
  // and keep its slot.
  rig.ReleasePass();

  // The last pin stops with no pass inside: its slot goes back, with no release lines, and pacing stops.
  platform::ClearDebugLog();
  ASSERT_EQ(rig.Step(kCapture, KSSTATE_STOP), STATUS_SUCCESS);
  EXPECT_EQ(capture->VideoInfoIndex, static_cast<LONG>(sd_family::kNoSlot));
  EXPECT_FALSE(rig.device.VideoSlotAllocated(0, static_cast<ULONG>(captureSlot)));
  EXPECT_EQ(rig.filter->Active, static_cast<LONG>(sd_family::kNoSlot));
  EXPECT_EQ(rig.filter->m_bFilterStopping, 1);
  // The drain warning contains this word too, so an empty result also rules out a second timeout.
  // It relies on the log having been cleared before this stop.
  EXPECT_TRUE(platform::DebugLogLinesWith("RleaseVideoBuffer").empty());

  // ACQUIRE lets the filter's processing start passes again.
  ASSERT_EQ(rig.Step(kCapture, KSSTATE_ACQUIRE), STATUS_SUCCESS);
  EXPECT_EQ(rig.filter->m_bFilterStopping, 0);
}

// A filter of the family opened through its Create, as the class driver opens it: on a device without a stored
// settings value, with the device's stored input geometry as given.
class OpenedFilter {
 public:
  // Everything Create is given is in place before the call: signal and stored format in the
  // Device, the Device as the device object's context, and the descriptor and bag on the filter.
  OpenedFilter(ULONG width, ULONG lines, bool interlaced, bool signal) {
    device_.InitializeSlotEvents();
    device_.m_bNoSignal[0] = signal ? 0 : 1;
    forms::ChannelFormat& stored = device_.m_ChannelFormat[0][0];
    stored.InputWidth = width;
    stored.InputHeight = lines;
    stored.Interlaced = interlaced ? 1 : 0;
    platform::InitKsObject(deviceRecord_.ks, platform::KsObjectKind::kDevice, nullptr, &deviceRecord_.mutex,
                           &deviceRecord_);
    deviceRecord_.ks.object.Context = &device_;
    filterRecord_ = std::make_unique<platform::FilterRecord>(deviceRecord_);
    platform::InitKsObject(filterRecord_->ks, platform::KsObjectKind::kFilter, &deviceRecord_.ks.header,
                           &filterRecord_->control, filterRecord_.get());
    componentId_.Version = 1;
    descriptor_ = forms::MakeVideoFilterDescriptor<sd_family::VideoFamily>(pins_, &componentId_);
    PKSFILTER ks = &filterRecord_->ks.object;
    ks->Descriptor = &descriptor_;
    ks->Bag = &filterRecord_->bag;
    // Create runs with the filter's control mutex held, and the destructor takes the same mutex
    // before it empties the bag.
    filterRecord_->control.Acquire("test");
    status = sd_family::Filter::DispatchCreate(ks, nullptr);
    filterRecord_->control.Release("test");
  }
  // The bag is emptied in the destructor body, while the descriptor, the device and both records
  // still exist.
  ~OpenedFilter() {
    filterRecord_->control.Acquire("test");
    filterRecord_->bag.FreeAll();
    filterRecord_->control.Release("test");
  }

  // Meant for use after status has been checked; the tests assert success first.
  sd_family::Filter* Context() { return static_cast<sd_family::Filter*>(filterRecord_->ks.object.Context); }
  // The ranges pin `id` offers now, as rows of the family's table (1-based, as the list reads).
  std::vector<int> RangeRows(ULONG id) {
    // Read through the filter object and not from descriptor_, so that the list seen is the one
    // the filter presents after Create.
    const KSPIN_DESCRIPTOR& pin = filterRecord_->ks.object.Descriptor->PinDescriptors[id].PinDescriptor;
    std::vector<int> rows;
    // A range is recognized by its address in the family's table: a pointer to Ranges[2] yields 3.
    // A pointer from elsewhere adds no row, so the list comes out shorter and the comparison with
    // ListOrder fails.
    for (ULONG i = 0; i < pin.DataRangesCount; ++i)
      for (ULONG row = 0; row < family3::kVideoRangeCount; ++row)
        if (pin.DataRanges[i] == &family3::VideoDataRanges.Ranges[row].DataRange) rows.push_back(static_cast<int>(row) + 1);
    return rows;
  }
  // A GET of item `id` of the private property set on this filter, through the class driver.
  NTSTATUS GetSettingsItem(ULONG id, ULONG* value, ULONG_PTR* information) {
    // Each request gets a file object of its own, tied to this filter and destroyed before
    // returning, so no open file outlasts the call.
    platform::FileObject* file = platform::NewFileObject(platform::FileKind::kFilter, &deviceRecord_);
    file->filter = filterRecord_.get();
    KSPROPERTY request{};
    request.Set = KSPROPSETID_CaptureSettings;
    request.Id = id;
    request.Flags = KSPROPERTY_TYPE_GET;
    const NTSTATUS result = platform::HandlePropertyRequest(file, &request, sizeof request, value, sizeof *value,
                                                            information);
    platform::DestroyFileObject(file);
    return result;
  }

  // Holds the result of Create, which a constructor cannot return; it reads as a failure until
  // Create has run.
  NTSTATUS status = STATUS_UNSUCCESSFUL;

 private:
  sd_family::Device device_{};
  // Declared before filterRecord_, which is built on it, so the filter record is destroyed first.
  platform::DeviceRecord deviceRecord_;
  std::unique_ptr<platform::FilterRecord> filterRecord_;
  KSCOMPONENTID componentId_{};
  const KSPIN_DESCRIPTOR_EX pins_[2] = {forms::MakeVideoCapturePinDescriptor<sd_family::VideoFamily>(),
                                        forms::MakeVideoPreviewPinDescriptor<sd_family::VideoFamily>()};
  KSFILTER_DESCRIPTOR descriptor_{};
};

// The expected list: the chosen row moves to the front and the rest keep their order, so 3 gives
// 3, 1, 2, 4 up to 20. With 1 it is the plain table order.
std::vector<int> ListOrder(int first) {
  std::vector<int> rows{first};
  for (int row = 1; row <= 20; ++row)
    if (row != first) rows.push_back(row);
  return rows;
}

TEST(SdFilter, WithoutAStoredValueItPacesByTimerAndListsTheInputsRangeFirst) {
  struct Case {
    const char* name;
    ULONG width, lines;
    bool interlaced, signal;
    int first;  // the row listed first; the others keep their order
  };
  // The stored size counts only with a signal: the last case stores 720 x 576 like the first, yet
  // expects the table order. For fields the lines are doubled before matching, 2 x 288 = 576.
  const Case cases[] = {
      {"720 x 576: rows 3 and 4 match, none at 60, the first is taken", 720, 576, false, true, 3},
      {"720 x 288 fields: a 720 x 576 frame", 720, 288, true, true, 3},
      {"720 x 480: row 1, already first", 720, 480, false, true, 1},
      {"640 x 480: row 2", 640, 480, false, true, 2},
      {"1024 x 768: no range of its size", 1024, 768, false, true, 1},
      {"no signal", 720, 576, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedFilter filter(c.width, c.lines, c.interlaced, c.signal);
    ASSERT_EQ(filter.status, STATUS_SUCCESS);
    EXPECT_EQ(filter.Context()->m_bTimerMode, 1);
    // The order must reach both pins, since each has its own descriptor and list.
    EXPECT_EQ(filter.RangeRows(kCapture), ListOrder(c.first));
    EXPECT_EQ(filter.RangeRows(kPreview), ListOrder(c.first));
  }
}

TEST(SdFilter, TheDefaultsItemAnswersSevenAndItem1IsRefused) {
  OpenedFilter filter(720, 480, false, true);
  ASSERT_EQ(filter.status, STATUS_SUCCESS);
  ULONG value = 0;
  ULONG_PTR information = 0;
  EXPECT_EQ(filter.GetSettingsItem(KSPROPERTY_CAPTURESETTINGS_DEFAULTS, &value, &information), STATUS_SUCCESS);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(information, sizeof(ULONG));
  // A planted pattern: if it is still there after the refused request, nothing was written to the
  // caller's buffer.
  value = 0xCCCCCCCC;
  EXPECT_EQ(filter.GetSettingsItem(1, &value, &information), STATUS_NOT_FOUND);
  EXPECT_EQ(value, 0xCCCCCCCCu);
}

}  // namespace
