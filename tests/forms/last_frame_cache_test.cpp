// The video pin's last-frame cache: a pin of a test family that names the cache, whose fill follows a script, is
// processed pass by pass in fixed-rate mode; and the cache's own keep and re-send rules.
#include <gtest/gtest.h>
#include <string.h>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "driver/common/ks_guids.h"
#include "driver/forms/video/capture_pin_base_impl.h"
#include "driver/forms/video/drain_pin_states_impl.h"
#include "driver/forms/video/fill_result.h"
#include "driver/forms/video/frame_pacing_impl.h"
#include "driver/forms/video/last_frame_cache.h"
#include "driver/forms/video/pin_process_impl.h"
#include "driver/forms/video/video_filter_impl.h"
#include "driver/forms/video/video_pin_impl.h"
#include "driver/forms/video/video_properties_impl.h"
#include "tests/forms/drain_family.h"
#include "tests/forms/pipeline_frames.h"

namespace cached_family {

struct VideoFamily;
using Pin = forms::CVideoCapturePin<VideoFamily>;
using Filter = forms::CVideoCaptureFilter<VideoFamily>;

// One pass of the scripted fill: its result and, for a written frame, the seed of the bytes it writes.
struct FillStep {
  LONG result;
  uint32_t seed;
};
std::deque<FillStep> script;
// The bytes a written frame covers in the stream buffer (rows at the buffer's pitch).
size_t frameBytes = 0;

LONG ScriptedFill(Pin*, ULONG, PUCHAR destination, LONG, LONG, ULONG, LONG) {
  const FillStep step = script.front();
  script.pop_front();
  if (step.result == forms::kFillWritten) {
    const std::vector<uint8_t> bytes = form_rig::RandomFrame(frameBytes, step.seed);
    memcpy(destination, bytes.data(), bytes.size());
  }
  return step.result;
}

bool NoInput(const Filter*, CaptureChannelInfo*) { return false; }

// The drain test family with the last-frame cache and the scripted fill.
struct VideoFamily : drain_family::VideoFamily {
  using FrameCache = forms::LastFrameCache;
  static constexpr auto FillVideoFrame = &ScriptedFill;
  static constexpr auto GetInputSignalInfo = &NoInput;
};

}  // namespace cached_family

template struct forms::CVideoCaptureFilter<cached_family::VideoFamily>;
template class forms::CCapturePinBase<cached_family::VideoFamily>;
template class forms::CVideoCapturePin<cached_family::VideoFamily>;
template struct forms::VideoFilterProperties<cached_family::VideoFamily>;

namespace {

using cached_family::FillStep;
using form_rig::Connection;
using form_rig::MakeConnection;
using forms::kFillMessage;
using forms::kFillNothingNew;
using forms::kFillWritten;
using Bytes = std::vector<uint8_t>;

constexpr ULONG kCapture = 0;

struct Format {
  const char* name;
  Connection connection;
  size_t rowBytes;  // a packed row
  size_t pitch;     // the stream buffer's row pitch
  size_t rows;      // NV12: luma and chroma rows
};

// What one pass delivered.
struct Pass {
  ULONG used;
  BOOLEAN terminate;
  Bytes bytes;
};

class CacheRig {
 public:
  CacheRig(const Format& format, bool timerMode) : format_(format) {
    pin = rig.AddPin(kCapture, format.connection);
    EXPECT_NE(pin, nullptr);
    rig.filter->m_bTimerMode = timerMode ? 1 : 0;
    EXPECT_EQ(rig.Step(kCapture, KSSTATE_RUN), STATUS_SUCCESS);
    cached_family::frameBytes = format.pitch * format.rows;
    cached_family::script.clear();
  }

  // One pass whose fill answers `step`.
  Pass Process(FillStep step) { return RunPass(step); }
  // One pass that must not reach the fill.
  Pass ProcessWithoutFill() { return RunPass(std::nullopt); }

  // The frame `written` delivered again: its rows, black (0) padding past them.
  Bytes Resent(const Bytes& written) const {
    Bytes expected = written;
    for (size_t row = 0; row < format_.rows; ++row) {
      memset(&expected[row * format_.pitch + format_.rowBytes], 0, format_.pitch - format_.rowBytes);
    }
    return expected;
  }

  form_rig::FilterRig<cached_family::VideoFamily> rig;
  cached_family::Pin* pin = nullptr;

 private:
  Pass RunPass(std::optional<FillStep> step) {
    if (step) cached_family::script.push_back(*step);
    Bytes buffer(format_.pitch * format_.rows, 0xEE);
    KSPROCESSPIN processPin{};
    processPin.Data = buffer.data();
    processPin.BytesAvailable = static_cast<ULONG>(buffer.size());
    EXPECT_EQ(pin->Process(&processPin, 0), STATUS_SUCCESS);
    EXPECT_TRUE(cached_family::script.empty());
    return {processPin.BytesUsed, processPin.Terminate, buffer};
  }

  Format format_;
};

const Format kFormats[] = {
    {"YUY2", MakeConnection(64, 16, ks_guids::kFourccYuy2, 16), 128, 128, 16},
    {"NV12", MakeConnection(64, 16, ks_guids::kFourccNv12, 12), 64, 64, 24},
    // 30 pixels of 3 bytes: rows padded to 92 bytes, kept as 90
    {"RGB24", MakeConnection(30, 8, 0, 24), 90, 92, 8},
    // random alpha bytes: sent again as they were written, not forced to 255
    {"RGB32", MakeConnection(16, 8, 0, 32), 64, 64, 8},
};

TEST(LastFrameCache, FixedRatePassesWithNothingNewSendTheLastWrittenFrameAgain) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    CacheRig run(format, true);
    const Pass first = run.Process({kFillWritten, 1});
    ASSERT_EQ(first.used, first.bytes.size());
    for (int pass = 0; pass < 2; ++pass) {
      const Pass again = run.Process({kFillNothingNew, 0});
      EXPECT_EQ(again.used, first.bytes.size());
      EXPECT_TRUE(again.terminate);
      EXPECT_TRUE(again.bytes == run.Resent(first.bytes));
    }
    const Pass second = run.Process({kFillWritten, 2});
    ASSERT_NE(second.bytes, first.bytes);
    EXPECT_TRUE(run.Process({kFillNothingNew, 0}).bytes == run.Resent(second.bytes));
  }
}

TEST(LastFrameCache, NothingIsSentAgainAfterAMessageFrameOrARestartUntilANewFrame) {
  struct Case {
    const char* name;
    std::function<void(CacheRig&)> between;
  };
  const Case cases[] = {
      {"a message frame", [](CacheRig& run) { EXPECT_EQ(run.Process({kFillMessage, 0}).terminate, TRUE); }},
      {"an HDCP-protected input",
       [](CacheRig& run) {
         run.rig.device.m_ChannelFormat[0][0].Hdcp = 1;
         EXPECT_EQ(run.ProcessWithoutFill().terminate, TRUE);
         run.rig.device.m_ChannelFormat[0][0].Hdcp = 0;
       }},
      {"ACQUIRE from STOP",
       [](CacheRig& run) {
         EXPECT_EQ(run.rig.Step(kCapture, KSSTATE_STOP), STATUS_SUCCESS);
         EXPECT_EQ(run.rig.Step(kCapture, KSSTATE_RUN), STATUS_SUCCESS);
       }},
      {"RUN from PAUSE",
       [](CacheRig& run) {
         EXPECT_EQ(run.rig.Step(kCapture, KSSTATE_PAUSE), STATUS_SUCCESS);
         EXPECT_EQ(run.rig.Step(kCapture, KSSTATE_RUN), STATUS_SUCCESS);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CacheRig run(kFormats[0], true);
    run.Process({kFillWritten, 3});
    c.between(run);
    const Pass empty = run.Process({kFillNothingNew, 0});
    EXPECT_EQ(empty.used, 0u);
    EXPECT_FALSE(empty.terminate);  // the buffer waits for the next pass
    const Pass fresh = run.Process({kFillWritten, 4});
    EXPECT_TRUE(run.Process({kFillNothingNew, 0}).bytes == run.Resent(fresh.bytes));
  }
}

TEST(LastFrameCache, OutsideFixedRateModeNothingIsSentAgain) {
  CacheRig run(kFormats[0], false);
  run.Process({kFillWritten, 1});
  const Pass empty = run.Process({kFillNothingNew, 0});
  EXPECT_EQ(empty.used, 0u);
  EXPECT_FALSE(empty.terminate);
  EXPECT_EQ(empty.bytes, Bytes(empty.bytes.size(), 0xEE));
}

TEST(LastFrameCache, AFrameTheCacheCannotHoldForgetsTheOneBefore) {
  // 8 rows of 16 bytes at a pitch of 20.
  const Bytes first = form_rig::RandomFrame(8 * 20, 1), second = form_rig::RandomFrame(8 * 20, 2);
  Bytes cache(8 * 16);
  struct Case {
    const char* name;
    ULONG cacheBytes, used;
  };
  const Case cases[] = {
      {"a cache one row short", 7 * 16, 8 * 20},
      {"a frame one row short", 8 * 16, 7 * 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forms::LastFrameCache kept;
    kept.KeepLastFrame(cache.data(), 8 * 16, first.data(), 8 * 20, 20, 16, 8);
    ASSERT_EQ(kept.m_bLastFrameValid, 1);
    kept.KeepLastFrame(cache.data(), c.cacheBytes, second.data(), c.used, 20, 16, 8);
    EXPECT_EQ(kept.m_bLastFrameValid, 0);
    Bytes out(8 * 20, 0xEE);
    EXPECT_FALSE(kept.ResendLastFrame(out.data(), 8 * 20, cache.data(), 8 * 16, 8, 8, osd::OsdFormat::Yuy2, 20));
    EXPECT_EQ(out, Bytes(out.size(), 0xEE));
  }
}

}  // namespace
