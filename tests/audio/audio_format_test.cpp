// The audio capture pin's format negotiation on its own: the intersection of a caller's range with the pin's PCM
// range, and the one connection format the pin accepts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/families/f1/audio/audio_capture.h"
#include "driver/families/f1/audio/audio_descriptors.h"

namespace {

// The pin's own range, as its descriptor offers it.
PKSDATARANGE OfferedRange() {
  // Taken from the driver's own descriptor rather than rebuilt here, so the handlers are tested
  // against the range the pin really publishes.
  const KSFILTER_DESCRIPTOR& filter = family1::AudioFilterDescriptors4[0];
  return filter.PinDescriptors[family1::kAudioCapturePinId].PinDescriptor.DataRanges[0];
}

// Copies the type GUIDs from the pin's range, so a caller range built here can mismatch only in
// channels, bits or rate. FormatSize is set after the copy because the copy overwrites it.
KSDATARANGE_AUDIO CallerRange(ULONG channels, ULONG minBits, ULONG maxBits, ULONG minRate, ULONG maxRate) {
  KSDATARANGE_AUDIO range{};
  std::memcpy(&range.DataRange, OfferedRange(), sizeof(KSDATARANGE));
  range.DataRange.FormatSize = sizeof range;
  range.MaximumChannels = channels;
  range.MinimumBitsPerSample = minBits;
  range.MaximumBitsPerSample = maxBits;
  range.MinimumSampleFrequency = minRate;
  range.MaximumSampleFrequency = maxRate;
  return range;
}

// The three null arguments stand for context, IRP and pin, so the outcome rests on the two ranges
// and the buffer size alone.
NTSTATUS Intersect(KSDATARANGE_AUDIO caller, ULONG bufferSize, std::vector<UCHAR>* data, ULONG* dataSize) {
  // Eight guard bytes follow the advertised buffer. They expose an overrun and keep the data
  // pointer valid even for a size query with a buffer of 0 bytes.
  data->assign(bufferSize + 8, 0xEE);
  *dataSize = 0;
  return family1::AudioPinIntersectHandler(nullptr, nullptr, nullptr, &caller.DataRange, OfferedRange(), bufferSize,
                                           data->data(), dataSize);
}

// Needs at least 64 + 18 = 82 bytes in the vector. Copying avoids reading a structure in place
// from a plain byte buffer.
WAVEFORMATEX WaveOf(const std::vector<UCHAR>& data) {
  WAVEFORMATEX wave;
  std::memcpy(&wave, data.data() + sizeof(KSDATAFORMAT), sizeof wave);
  return wave;
}

TEST(AudioFormat, AWideCallerRangeYieldsStereoSixteenBitAt48kHz) {
  std::vector<UCHAR> data;
  ULONG size = 0;
  ASSERT_EQ(Intersect(CallerRange(8, 8, 32, 8000, 96000), 82, &data, &size), STATUS_SUCCESS);
  EXPECT_EQ(size, 82u);
  KSDATAFORMAT header;
  std::memcpy(&header, data.data(), sizeof header);
  EXPECT_EQ(header.FormatSize, 82u);
  EXPECT_EQ(header.SampleSize, 4u);
  EXPECT_TRUE(IsEqualGUID(header.MajorFormat, KSDATAFORMAT_TYPE_AUDIO));
  EXPECT_TRUE(IsEqualGUID(header.SubFormat, KSDATAFORMAT_SUBTYPE_PCM));
  EXPECT_TRUE(IsEqualGUID(header.Specifier, KSDATAFORMAT_SPECIFIER_WAVEFORMATEX));
  const WAVEFORMATEX wave = WaveOf(data);
  EXPECT_EQ(wave.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(wave.nChannels, 2);
  EXPECT_EQ(wave.nSamplesPerSec, 48000u);
  EXPECT_EQ(wave.wBitsPerSample, 16);
  EXPECT_EQ(wave.nBlockAlign, 4);
  // 2 channels of 16 bits make 4 bytes a frame, and 48000 frames a second make 192000.
  EXPECT_EQ(wave.nAvgBytesPerSec, 192000u);
  EXPECT_EQ(wave.cbSize, 0);
  EXPECT_EQ(data[82], 0xEE) << "nothing written past the format";
}

struct IntersectCase {
  const char* name;
  KSDATARANGE_AUDIO caller;
  ULONG bufferSize;
  NTSTATUS status;
  ULONG dataSize;  // reported size; 0: none reported
};

class AudioIntersection : public ::testing::TestWithParam<IntersectCase> {};

// A range refused for its channels, bits or rate still reports 82 bytes, while a short range or a
// buffer that is too small reports nothing. Callers can thus see a size along with a failure
// status.
TEST_P(AudioIntersection, RefusalsReportTheSizeOnceTheBufferChecksPassed) {
  const IntersectCase& c = GetParam();
  std::vector<UCHAR> data;
  ULONG size = 0;
  EXPECT_EQ(Intersect(c.caller, c.bufferSize, &data, &size), c.status);
  EXPECT_EQ(size, c.dataSize);
}

// The audio limits would match, but FormatSize covers only the generic 64-byte header, so the
// handler may not rely on them.
KSDATARANGE_AUDIO ShortRange() {
  KSDATARANGE_AUDIO range = CallerRange(2, 16, 16, 48000, 48000);
  range.DataRange.FormatSize = sizeof(KSDATARANGE);
  return range;
}

// The buffer sizes 0, 81 and 82 separate a size query, which overflows but reports 82, from a
// buffer one byte short and an exact fit. The bit depths 8 and 24 lie on either side of the
// offered 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioIntersection,
    ::testing::Values(
        IntersectCase{"OnlyFortyFourPointOneKilohertz", CallerRange(2, 16, 16, 44100, 44100), 82, STATUS_NO_MATCH, 82},
        IntersectCase{"Mono", CallerRange(1, 16, 16, 48000, 48000), 82, STATUS_NO_MATCH, 82},
        IntersectCase{"TwentyFourBitsOnly", CallerRange(2, 24, 24, 48000, 48000), 82, STATUS_NO_MATCH, 82},
        IntersectCase{"EightBitsOnly", CallerRange(2, 8, 8, 48000, 48000), 82, STATUS_NO_MATCH, 82},
        IntersectCase{"NotAnAudioRange", ShortRange(), 82, STATUS_NO_MATCH, 0},
        IntersectCase{"SizeQuery", CallerRange(2, 16, 16, 48000, 48000), 0, STATUS_BUFFER_OVERFLOW, 82},
        IntersectCase{"BufferTooSmall", CallerRange(2, 16, 16, 48000, 48000), 81, STATUS_BUFFER_TOO_SMALL, 0},
        IntersectCase{"Exact", CallerRange(2, 16, 16, 48000, 48000), 82, STATUS_SUCCESS, 82}),
    [](const ::testing::TestParamInfo<IntersectCase>& info) { return info.param.name; });

// The tag is 1 for PCM and 3 for IEEE float. Each refused case changes one field of the "Offered"
// case.
struct FormatCase {
  const char* name;
  ULONG formatSize;
  WORD tag;
  WORD channels;
  DWORD rate;
  WORD bits;
  NTSTATUS status;
};

class AudioConnectionFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(AudioConnectionFormat, OnlyTheOfferedPcmFormatIsAccepted) {
  const FormatCase& c = GetParam();
  // 128 zeroed bytes, aligned for the structure. Block alignment, byte rate and cbSize stay 0, so
  // the accepted case also shows that the handler does not insist on them.
  std::vector<uint64_t> storage(16, 0);
  auto* format = reinterpret_cast<KSDATAFORMAT_WAVEFORMATEX*>(storage.data());
  // A data range and a data format share the same header layout, so the range supplies the GUIDs;
  // its FormatSize is then replaced by the case's.
  std::memcpy(&format->DataFormat, OfferedRange(), sizeof(KSDATAFORMAT));
  format->DataFormat.FormatSize = c.formatSize;
  format->WaveFormatEx.wFormatTag = c.tag;
  format->WaveFormatEx.nChannels = c.channels;
  format->WaveFormatEx.nSamplesPerSec = c.rate;
  format->WaveFormatEx.wBitsPerSample = c.bits;
  KSPIN pin{};
  pin.ConnectionFormat = &format->DataFormat;
  // The null old format is what a pin sees while it is being created, before any format is in
  // force.
  EXPECT_EQ(family1::AudioPinSetDataFormat(&pin, nullptr, nullptr, OfferedRange(), nullptr), c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioConnectionFormat,
                         ::testing::Values(FormatCase{"Offered", 82, 1, 2, 48000, 16, STATUS_SUCCESS},
                                           FormatCase{"ShortFormat", 81, 1, 2, 48000, 16, STATUS_NO_MATCH},
                                           FormatCase{"NotPcm", 82, 3, 2, 48000, 16, STATUS_NO_MATCH},
                                           FormatCase{"Mono", 82, 1, 1, 48000, 16, STATUS_NO_MATCH},
                                           FormatCase{"FortyFourPointOneKilohertz", 82, 1, 2, 44100, 16, STATUS_NO_MATCH},
                                           FormatCase{"TwentyFourBits", 82, 1, 2, 48000, 24, STATUS_NO_MATCH}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

}  // namespace
