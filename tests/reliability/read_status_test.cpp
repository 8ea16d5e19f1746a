// Stream reads from the application side on a board's video and audio pins, each with the status it must
// come back with: reads in STOP, ACQUIRE and PAUSE, malformed header lists, several headers in one read, frames of
// every extent, and formats with unusual fields or frame interval 1. A refused or cancelled read writes nothing.
#include <windows.h>
#include <setupapi.h>
#include <ks.h>
#include <ksmedia.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reliability/request_fixture.h"

namespace {

using namespace reliability;

// Sends stream reads to capture pins and compares the status, the byte count and the frame memory
// of each with what its case expects. A test brings its pin to a state with SetState, builds a
// HeaderList from header sizes and a frame extent, and calls Read. A refusal is the return value
// of Read itself, while a read that is accepted gets its final Reply from Wait. UntouchedFrom(n)
// then shows whether anything from byte n of a frame on was written. The tests share the kStreams
// table and the fixture's filter handle, but each creates and closes its own pins.
struct RefusedReadCase {
  const char* name;
  KSSTATE state;
  std::vector<ULONG> headerSizes;
  // Runs after the list is built and before it is read, so a case can spoil a list that started
  // out well formed.
  void (*change)(HeaderList&);
  DWORD error;
};

// Leaves the list alone, so that the loop can call change without testing for null.
void AsBuilt(HeaderList&) {}

TEST_P(RequestStatus, ReadsRefusedAtOnceWriteNothing) {
  // The state cases expect ERROR_BAD_COMMAND, a broken header layout ERROR_INVALID_USER_BUFFER,
  // and a sound layout with a null Data pointer ERROR_INVALID_PARAMETER. Where only the second
  // header is bad, the whole read must still be refused, including the good first frame. The
  // partial header case leaves 8 bytes after the first header, too few for another one.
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
    // One pin serves all cases in table order: STOP, ACQUIRE, STOP again, then RUN for the rest.
    // Reordering the table changes the transitions the pin goes through.
    ASSERT_TRUE(ks_app::SetState(pin, c.state));
    HeaderList list(c.headerSizes, kYuy2Image);
    c.change(list);
    EXPECT_EQ(list.Read(pin), c.error);
    // Checked apart from the status, because a read can fail with the right error after it has
    // already written something.
    EXPECT_TRUE(list.Untouched());
  }
  CloseHandle(pin);

  // The audio pin keeps its reads to PAUSE and RUN as well.
  HANDLE audioPin = CreateCapturePin(Target::kAudioPin);
  ASSERT_NE(audioPin, nullptr);
  for (KSSTATE state : {KSSTATE_STOP, KSSTATE_ACQUIRE}) {
    ASSERT_TRUE(ks_app::SetState(audioPin, state));
    // This is the header size the audio pin streams with in the tests below, so the state alone is
    // the reason for the refusal.
    HeaderList list({sizeof(KSSTREAM_HEADER)}, 4 * kAudioUnit);
    EXPECT_EQ(list.Read(audioPin), static_cast<DWORD>(ERROR_BAD_COMMAND)) << "state " << state;
    EXPECT_TRUE(list.Untouched());
  }
  CloseHandle(audioPin);
}

// A video and an audio stream, each read with headers of its pin's size into frames of one buffer's size.
struct Stream {
  const char* name;
  Target target;
  // Video headers carry a KS_FRAME_INFO behind the KSSTREAM_HEADER; audio headers end with the
  // KSSTREAM_HEADER.
  ULONG headerSize;
  // Exactly what one delivered buffer fills, so DataUsed can be compared for equality.
  ULONG frameBytes;
};
const Stream kStreams[] = {{"video", Target::kVideoPin, kVideoHeaderSize, kYuy2Image},
                           {"audio", Target::kAudioPin, sizeof(KSSTREAM_HEADER), 2 * kAudioUnit}};

TEST_P(RequestStatus, AReadQueuedInPauseIsCancelledUntouchedWhenThePinStepsBack) {
  for (const Stream& s : kStreams) {
    SCOPED_TRACE(s.name);
    HANDLE pin = CreateCapturePin(s.target);
    ASSERT_NE(pin, nullptr);
    for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE}) ASSERT_TRUE(ks_app::SetState(pin, state));
    // Two frames, so that the cancellation has to cover the one behind the head of the request
    // too.
    HeaderList list({s.headerSize, s.headerSize}, s.frameBytes);
    // Pending shows that PAUSE accepts the read but does not complete it; otherwise the step back
    // would have nothing to cancel.
    ASSERT_EQ(list.Read(pin), static_cast<DWORD>(ERROR_IO_PENDING));
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_ACQUIRE));
    // Waits only after the step to ACQUIRE, since that step is what ends the request; the pin
    // never reaches RUN here.
    const Reply reply = list.Wait(pin);
    EXPECT_EQ(reply.error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(reply.returned, 0u);
    for (size_t i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(list.Header(i).DataUsed, 0u) << "frame " << i;
      EXPECT_TRUE(list.Frame(i).UntouchedFrom(0)) << "frame " << i;
    }
    CloseHandle(pin);
  }
}

TEST_P(RequestStatus, SeveralHeadersInOneReadAreEachFilled) {
  for (const Stream& s : kStreams) {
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
    // The count covers the headers, not the frame data: three headers give 3 * headerSize,
    // whatever the frames hold.
    EXPECT_EQ(reply.returned, 3 * s.headerSize);
    for (size_t i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(list.Header(i).Size, s.headerSize) << "frame " << i;
      EXPECT_EQ(list.Header(i).DataUsed, s.frameBytes) << "frame " << i;
      EXPECT_TRUE(list.Frame(i).UntouchedFrom(s.frameBytes)) << "frame " << i << " written past its extent";
      // Only video has frame information to look at. With audio headers the address behind header
      // i is already the next header, or the end of the list.
      if (s.target == Target::kVideoPin)
        EXPECT_EQ(reinterpret_cast<const KS_FRAME_INFO*>(&list.Header(i) + 1)->ExtendedHeaderSize, sizeof(KS_FRAME_INFO))
            << "frame " << i;
    }
    CloseHandle(pin);
  }
}

TEST_P(RequestStatus, FramesOfEveryExtentComeBackWithinThemselves) {
  struct ExtentCase {
    ULONG extent;
    ULONG dataUsed;  // kAnySize: any, within the extent
  };
  // A frame even one byte too small for an image succeeds with DataUsed 0 instead of holding part
  // of a picture. From kYuy2Image + 1 on, DataUsed may lie anywhere from kYuy2Image up to the
  // extent.
  const ExtentCase cases[] = {{0, 0},           {1, 0},         {kYuy2Image - 1, 0}, {kYuy2Image, kYuy2Image},
                              {kYuy2Image + 1, kAnySize}, {kYuy2Image + 4096, kAnySize}, {2 * kYuy2Image, kAnySize}};
  HANDLE pin = CreateCapturePin(Target::kVideoPin);
  ASSERT_NE(pin, nullptr);
  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ASSERT_TRUE(ks_app::SetState(pin, state));
  for (const ExtentCase& c : cases) {
    SCOPED_TRACE("extent " + std::to_string(c.extent));
    HeaderList list({kVideoHeaderSize}, c.extent);
    const DWORD queued = list.Read(pin);
    // Either answer is fine here, as the pin is already running and may complete the read before
    // the call returns. Wait supplies the Reply in both cases.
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
    // When no data is expected, the frame must be unchanged from byte 0. Otherwise only the bytes
    // behind the extent count, so a write between DataUsed and the extent is allowed.
    EXPECT_TRUE(list.Frame(0).UntouchedFrom(c.dataUsed == 0 ? 0 : c.extent)) << "written outside the frame's data";
  }
  CloseHandle(pin);
}

// With the fixed frame rate setting the filter paces its pins on a timer at the format's frame interval: an
// interval of 1 (100 ns) must neither stop delivery nor keep the machine from its other work.
TEST_P(RequestStatus, TimerPacingAtAFrameIntervalOf1StillDelivers) {
  CloseHandle(video_);
  // The member must not keep a closed handle, because the assertions below can leave the test
  // before it is opened again.
  video_ = INVALID_HANDLE_VALUE;
  {
    HDEVINFO set = SetupDiGetClassDevsW(&KSCATEGORY_VIDEO, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &KSCATEGORY_VIDEO, 0, &data));
    DWORD required = 0;
    // Called without a buffer just to learn the size. This call is expected to fail, so its result
    // is not checked.
    SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr);
    // Rounded up to whole 8-byte words, which also aligns the structure: 100 bytes take 13 words,
    // or 104 bytes.
    std::vector<uint64_t> storage((required + 7) / 8);
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage.data());
    // SetupAPI wants the size of the fixed structure here, not that of the buffer with the path.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, &device));
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_SET_VALUE);
    // SetupDiOpenDevRegKey reports failure with INVALID_HANDLE_VALUE, not with null.
    ASSERT_NE(key, static_cast<HKEY>(INVALID_HANDLE_VALUE));
    const DWORD fixedFrameRate = 1;
    ASSERT_EQ(RegSetValueExW(key, L"TesselSettings", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&fixedFrameRate),
                             sizeof fixedFrameRate),
              ERROR_SUCCESS);
    RegCloseKey(key);
    SetupDiDestroyDeviceInfoList(set);
  }
  // Opened only after the value is written, so this handle cannot predate the setting.
  video_ = OpenFilterOf(rig_.DevInst(board_), KSCATEGORY_VIDEO, L"hdvideo1");
  ASSERT_NE(video_, INVALID_HANDLE_VALUE);
  PinRequest request = RequestFor(Format(Target::kVideoFilter));
  // The unit is 100 ns, so 1 asks for ten million frames a second; 30 frames a second would be
  // 333333.
  request.Video().AvgTimePerFrame = 1;
  HANDLE pin = nullptr;
  ASSERT_EQ(CreateFrom(video_, request, &pin), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE audioPin = CreateCapturePin(Target::kAudioPin);
  ASSERT_NE(audioPin, nullptr);
  for (HANDLE running : {pin, audioPin})
    for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) ASSERT_TRUE(ks_app::SetState(running, state));
  for (int frame = 0; frame < 10; ++frame) {
    HeaderList video({kVideoHeaderSize}, kYuy2Image);
    HeaderList audio({sizeof(KSSTREAM_HEADER)}, 2 * kAudioUnit);
    // Both reads are sent before either wait, so audio has a buffer outstanding while video is
    // paced. The results of Read are left to Wait, whose replies must both be successes in each of
    // the ten rounds.
    video.Read(pin);
    audio.Read(audioPin);
    EXPECT_EQ(video.Wait(pin).error, static_cast<DWORD>(ERROR_SUCCESS)) << "frame " << frame;
    EXPECT_EQ(audio.Wait(audioPin).error, static_cast<DWORD>(ERROR_SUCCESS)) << "audio buffer " << frame;
  }
  CloseHandle(audioPin);
  CloseHandle(pin);
}

// Formats the pin accepts although their fields are unusual: each runs, and its frames stay within their extents.
TEST_P(RequestStatus, AcceptedOddFormatsDeliverWithinTheirFrames) {
  struct OddFormat {
    const char* name;
    void (*change)(PinRequest&, HANDLE filter);
  };
  const OddFormat formats[] = {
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
    // Read after the change, so the frame is as large as the altered format says: kYuy2Image +
    // 4096 in the second case.
    const ULONG image = request.Bitmap().biSizeImage;
    HeaderList list({kVideoHeaderSize}, image);
    const DWORD queued = list.Read(pin);
    ASSERT_TRUE(queued == ERROR_IO_PENDING || queued == ERROR_SUCCESS) << queued;
    const Reply reply = list.Wait(pin);
    EXPECT_EQ(reply.error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_LE(list.Header(0).DataUsed, image);
    // A success with an empty frame would not count as delivery.
    EXPECT_GT(list.Header(0).DataUsed, 0u);
    EXPECT_TRUE(list.Frame(0).UntouchedFrom(image)) << "written past the frame";
    CloseHandle(pin);
  }
}

// Tests above open an audio pin as well as a video pin, so each board listed here needs both.
INSTANTIATE_TEST_SUITE_P(Boards, RequestStatus, ::testing::ValuesIn(test_boards::kRepresentativeAudioBoards),
                         test_boards::RowName{});

}  // namespace

