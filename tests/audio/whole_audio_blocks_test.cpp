// The audio pins that read whole blocks, over a test family that is family 1's audio with that read kind: the
// pin's format check at creation, and processing that hands out whole blocks of the pin's nBlockAlign without
// silence and completes a buffer only when something was written.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "driver/families/f1/audio/audio_family.h"
#include "driver/forms/audio/audio_forms_instance.h"
#include "driver/forms/audio/audio_reads.h"
#include "platform/kernel/pool.h"
#include "platform/ks/filter.h"
#include "platform/ks/ks_device.h"
#include "platform/ks/pin.h"

namespace audio_test {

struct BlockReadFamily : family1::AudioFamily {
  using AudioReads = forms::WholeAudioBlocks;
};

}  // namespace audio_test

OSTREL_AUDIO_FORMS(audio_test::BlockReadFamily);

namespace {

using audio_test::BlockReadFamily;
using BlockPin = forms::AudioPinContext<BlockReadFamily>;
using BlockFilter = forms::AudioCaptureContext<BlockReadFamily>;

// The ring's byte i: no two neighbours alike, so a copy from the wrong offset shows.
UCHAR RingByte(ULONG i) { return static_cast<UCHAR>(i * 7 + 3); }

class WholeBlockReads : public ::testing::Test {
 protected:
  void SetUp() override {
    KeInitializeSpinLock(&filter_.m_RingLock);
    ASSERT_EQ(forms::AllocAudioRing(&filter_), STATUS_SUCCESS);
    for (ULONG i = 0; i < forms::kAudioRingSize; ++i) filter_.m_pRing[i] = RingByte(i);
    pin_.m_pFilterContext = &filter_;
    pin_.m_pDevice = &board_;
    pin_.m_WaveFormat.nBlockAlign = 4;
  }
  void TearDown() override { forms::FreeAudioRing(&filter_); }

  // `bytes` of audio waiting from `readOffset` on.
  void Hold(ULONG bytes, ULONG readOffset) {
    filter_.m_nReadOffset = readOffset;
    filter_.m_nWriteOffset = (readOffset + bytes) % forms::kAudioRingSize;
    filter_.m_nFill = bytes;
  }
  // One processing pass over a stream buffer of `bytes`, pre-filled with 0xEE.
  KSPROCESSPIN Process(std::vector<UCHAR>* buffer, ULONG bytes) {
    buffer->assign(bytes, 0xEE);
    KSPROCESSPIN processPin{};
    processPin.Data = buffer->data();
    processPin.BytesAvailable = bytes;
    forms::AudioPinProcess(&pin_, &processPin);
    return processPin;
  }

  family1::Device board_{};
  BlockFilter filter_{};
  BlockPin pin_{};
};

struct BlockReadCase {
  const char* name;
  ULONG inRing;
  ULONG readOffset;
  ULONG requested;
  USHORT blockAlign;
  ULONG used;  // also whether the buffer completes: only when not 0
};

class WholeBlockRead : public WholeBlockReads, public ::testing::WithParamInterface<BlockReadCase> {};

TEST_P(WholeBlockRead, TheBufferGetsTheRingsWholeBlocksAndNothingAfterThem) {
  const BlockReadCase& c = GetParam();
  Hold(c.inRing, c.readOffset);
  pin_.m_WaveFormat.nBlockAlign = c.blockAlign;
  std::vector<UCHAR> buffer;
  const KSPROCESSPIN processPin = Process(&buffer, c.requested);
  EXPECT_EQ(processPin.BytesUsed, c.used);
  EXPECT_EQ(processPin.Terminate != FALSE, c.used != 0) << "completed only when audio was written";
  for (ULONG i = 0; i < c.used; ++i)
    ASSERT_EQ(buffer[i], RingByte((c.readOffset + i) % forms::kAudioRingSize)) << "byte " << i;
  for (ULONG i = c.used; i < c.requested; ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte " << i << " written: no silence";
  EXPECT_EQ(filter_.m_nFill, c.inRing - c.used);
  EXPECT_EQ(filter_.m_nReadOffset, (c.readOffset + c.used) % forms::kAudioRingSize);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeBlockRead,
    ::testing::Values(BlockReadCase{"ATickOfStereoIntoALargeBuffer", 1920, 0, 8192, 4, 1920},
                      BlockReadCase{"SixBytesGiveOneBlockOfFour", 6, 0, 8192, 4, 4},
                      BlockReadCase{"LessThanABlockStaysInTheRing", 3, 0, 8192, 4, 0},
                      BlockReadCase{"ABufferOfOddSizeTakesWholeBlocks", 1920, 0, 1001, 4, 1000},
                      BlockReadCase{"BlocksOfSixBytes", 1920, 0, 1000, 6, 996},
                      BlockReadCase{"AcrossTheRingsEnd", 1920, forms::kAudioRingSize - 8, 8192, 4, 1920},
                      BlockReadCase{"ABlockSplitByTheRingsEnd", 12, forms::kAudioRingSize - 3, 8192, 6, 12}),
    [](const ::testing::TestParamInfo<BlockReadCase>& info) { return info.param.name; });

TEST_F(WholeBlockReads, WithoutARingOrABlockSizeNothingIsWrittenAndTheBufferStays) {
  Hold(1920, 0);
  pin_.m_WaveFormat.nBlockAlign = 0;
  std::vector<UCHAR> buffer;
  KSPROCESSPIN processPin = Process(&buffer, 960);
  EXPECT_EQ(processPin.BytesUsed, 0u);
  EXPECT_FALSE(processPin.Terminate);
  EXPECT_EQ(filter_.m_nFill, 1920u);

  pin_.m_WaveFormat.nBlockAlign = 4;
  forms::FreeAudioRing(&filter_);
  processPin = Process(&buffer, 960);
  EXPECT_EQ(processPin.BytesUsed, 0u);
  EXPECT_FALSE(processPin.Terminate);
  for (UCHAR b : buffer) ASSERT_EQ(b, 0xEE);
}

// A stopped or lost board sends no more audio: a buffer that got nothing comes back empty rather than wait for ever,
// and one that got blocks comes back with them alone.
TEST_F(WholeBlockReads, OnceTheBoardIsGoneABufferComesBackWithWhatItGotEvenNothing) {
  board_.MarkDeviceLost();
  Hold(3, 0);
  std::vector<UCHAR> buffer;
  KSPROCESSPIN processPin = Process(&buffer, 960);
  EXPECT_EQ(processPin.BytesUsed, 0u);
  EXPECT_TRUE(processPin.Terminate);
  for (UCHAR b : buffer) ASSERT_EQ(b, 0xEE) << "no silence written";

  Hold(10, 0);
  processPin = Process(&buffer, 960);
  EXPECT_EQ(processPin.BytesUsed, 8u);
  EXPECT_TRUE(processPin.Terminate);
}

// A capture pin being created on an audio filter of a test device, as the class driver holds it: its connection
// format is the data format followed by a WAVEFORMATEX.
class AudioPinCreation : public ::testing::Test {
 protected:
  AudioPinCreation() {
    platform::InitKsObject(device_.ks, platform::KsObjectKind::kDevice, nullptr, &device_.mutex, &device_);
    device_.ks.object.Context = &board_;
    filter_ = std::make_unique<platform::FilterRecord>(device_);
    platform::InitKsObject(filter_->ks, platform::KsObjectKind::kFilter, &device_.ks.header, &filter_->control,
                           filter_.get());
    filter_->ks.object.Context = &filterContext_;
    pin_ = std::make_unique<platform::PinRecord>(*filter_);
    platform::InitKsObject(pin_->ks, platform::KsObjectKind::kPin, &filter_->ks.header, &filter_->control, pin_.get());
    pin_->ks.object.Bag = &pin_->bag;
  }
  ~AudioPinCreation() override {
    filter_->control.Acquire("test");
    pin_->bag.FreeAll();
    filter_->control.Release("test");
  }

  // Stereo 16-bit 48 kHz PCM as the intersection answers it, in a format of `formatSize` bytes.
  static KSDATAFORMAT_WAVEFORMATEX Stereo16(ULONG formatSize) {
    KSDATAFORMAT_WAVEFORMATEX format{};
    format.DataFormat.FormatSize = formatSize;
    format.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    format.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    format.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    format.WaveFormatEx = {WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
    return format;
  }

  // The Create dispatch of `Family` for `format` (none when null), under the filter's control mutex.
  template <class Family>
  NTSTATUS Create(KSDATAFORMAT_WAVEFORMATEX* format) {
    PKSPIN pin = &pin_->ks.object;
    pin->ConnectionFormat = format != nullptr ? &format->DataFormat : nullptr;
    pin->Context = nullptr;
    filter_->control.Acquire("test");
    const NTSTATUS status = forms::AudioPinCreate<Family>(pin, nullptr);
    filter_->control.Release("test");
    return status;
  }
  PKSPIN Pin() { return &pin_->ks.object; }

  // Pin contexts outstanding in pool.
  static size_t PinContexts() {
    size_t count = 0;
    for (const platform::PoolBlock& block : platform::OutstandingPool())
      count += block.tag == BlockReadFamily::kPinTag && block.bytes == sizeof(BlockPin) ? 1 : 0;
    return count;
  }

  family1::Device board_{};
  BlockFilter filterContext_{};
  platform::DeviceRecord device_;
  std::unique_ptr<platform::FilterRecord> filter_;
  std::unique_ptr<platform::PinRecord> pin_;
};

struct FormatCheckCase {
  const char* name;
  void (*edit)(KSDATAFORMAT_WAVEFORMATEX&);
  NTSTATUS status;
};

class AudioPinFormatCheck : public AudioPinCreation, public ::testing::WithParamInterface<FormatCheckCase> {};

TEST_P(AudioPinFormatCheck, TheBlockSizeMustBeOneSampleOfEveryChannel) {
  const FormatCheckCase& c = GetParam();
  KSDATAFORMAT_WAVEFORMATEX format = Stereo16(sizeof format);
  c.edit(format);
  const size_t before = PinContexts();
  ASSERT_EQ(Create<BlockReadFamily>(&format), c.status);
  if (c.status != STATUS_SUCCESS) {
    EXPECT_EQ(Pin()->Context, nullptr);
    EXPECT_EQ(PinContexts(), before) << "the refused pin's context is freed";
    return;
  }
  auto* context = static_cast<BlockPin*>(Pin()->Context);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(std::memcmp(&context->m_WaveFormat, &format.WaveFormatEx, sizeof(WAVEFORMATEX)), 0)
      << "the pin keeps its whole WAVEFORMATEX";
  EXPECT_EQ(context->m_pFilterContext, &filterContext_);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioPinFormatCheck,
    ::testing::Values(
        FormatCheckCase{"StereoSixteenBit", [](KSDATAFORMAT_WAVEFORMATEX&) {}, STATUS_SUCCESS},
        FormatCheckCase{"AnExtensionSizeIsKept", [](KSDATAFORMAT_WAVEFORMATEX& f) { f.WaveFormatEx.cbSize = 22; },
                        STATUS_SUCCESS},
        FormatCheckCase{"ShortFormat", [](KSDATAFORMAT_WAVEFORMATEX& f) { f.DataFormat.FormatSize = 81; },
                        STATUS_NO_MATCH},
        FormatCheckCase{"BlockOfTwoForStereoSixteenBit",
                        [](KSDATAFORMAT_WAVEFORMATEX& f) { f.WaveFormatEx.nBlockAlign = 2; }, STATUS_NO_MATCH},
        FormatCheckCase{"NoChannels",
                        [](KSDATAFORMAT_WAVEFORMATEX& f) {
                          f.WaveFormatEx.nChannels = 0;
                          f.WaveFormatEx.nBlockAlign = 0;
                        },
                        STATUS_NO_MATCH},
        FormatCheckCase{"FewerThanEightBits",
                        [](KSDATAFORMAT_WAVEFORMATEX& f) {
                          f.WaveFormatEx.nChannels = 1;
                          f.WaveFormatEx.wBitsPerSample = 4;
                          f.WaveFormatEx.nBlockAlign = 0;
                        },
                        STATUS_NO_MATCH}),
    [](const ::testing::TestParamInfo<FormatCheckCase>& info) { return info.param.name; });

TEST_F(AudioPinCreation, APinWithoutAConnectionFormatIsRefused) {
  const size_t before = PinContexts();
  EXPECT_EQ(Create<BlockReadFamily>(nullptr), STATUS_NO_MATCH);
  EXPECT_EQ(PinContexts(), before);
}

TEST_F(AudioPinCreation, AFailedBagAddAfterTheCheckFreesTheContext) {
  KSDATAFORMAT_WAVEFORMATEX format = Stereo16(sizeof format);
  const size_t before = PinContexts();
  platform::FailNextObjectBagAdds(1);
  EXPECT_EQ(Create<BlockReadFamily>(&format), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(PinContexts(), before);
}

// Families that pad their reads keep creating their pins without looking at the block size.
TEST_F(AudioPinCreation, ThePaddedKindChecksNoBlockSize) {
  KSDATAFORMAT_WAVEFORMATEX format = Stereo16(sizeof format);
  format.WaveFormatEx.nBlockAlign = 2;
  EXPECT_EQ(Create<family1::AudioFamily>(&format), STATUS_SUCCESS);
  EXPECT_NE(Pin()->Context, nullptr);
}

}  // namespace
