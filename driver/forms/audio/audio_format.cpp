// The audio capture pin's one PCM format: the intersection that answers with it, the check of a format set on
// the pin, and the block-size check of the pins that read whole blocks.
#include "driver/forms/audio/audio_capture.h"
#include "driver/forms/audio/audio_reads.h"

namespace forms {
namespace {

constexpr ULONG kWaveFormatBytes = sizeof(KSDATAFORMAT_WAVEFORMATEX);  // 82
static_assert(kWaveFormatBytes == 82, "KSDATAFORMAT followed by an 18-byte WAVEFORMATEX");

// The caller's WAVEFORMATEX, read byte-wise: the format follows the 64-byte header unaligned.
WAVEFORMATEX WaveFormatOf(const KSDATAFORMAT* format) {
  // The copy checks no length itself: callers must first have seen that FormatSize is at least
  // kWaveFormatBytes, or it would read past the end of the format.
  WAVEFORMATEX wave;
  RtlCopyMemory(&wave, reinterpret_cast<const UCHAR*>(format) + sizeof(KSDATAFORMAT), sizeof wave);
  return wave;
}

}  // namespace

// Accepts only exact equality with the maxima of the range, so a range that spans several rates or
// sample sizes still admits just its top values. nBlockAlign is not compared here;
// WholeAudioBlocks checks it when the pin is created.
NTSTATUS AudioPinSetDataFormat(PKSPIN pin, PKSDATAFORMAT oldFormat, PKSMULTIPLE_ITEM oldAttributes,
                               const KSDATARANGE* dataRange, const KSATTRIBUTE_LIST* attributeRange) {
  const PKSDATAFORMAT format = pin->ConnectionFormat;
  // Both sizes are checked before either structure is read beyond its common header.
  if (format->FormatSize < kWaveFormatBytes || dataRange->FormatSize < sizeof(KSDATARANGE_AUDIO)) return STATUS_NO_MATCH;
  const auto* range = reinterpret_cast<const KSDATARANGE_AUDIO*>(dataRange);
  const WAVEFORMATEX wave = WaveFormatOf(format);
  if (wave.wFormatTag != WAVE_FORMAT_PCM || wave.nChannels != range->MaximumChannels ||
      wave.nSamplesPerSec != range->MaximumSampleFrequency || wave.wBitsPerSample != range->MaximumBitsPerSample)
    return STATUS_NO_MATCH;
  return STATUS_SUCCESS;
}

// Runs from AudioPinCreate, where a failure frees the pin context and fails the creation.
NTSTATUS WholeAudioBlocks::ValidateAudioFormat(PinFormat& format, const KSPIN* pin) {
  const KSDATAFORMAT* connection = pin->ConnectionFormat;
  if (connection == nullptr || connection->FormatSize < kWaveFormatBytes) return STATUS_NO_MATCH;
  const WAVEFORMATEX wave = WaveFormatOf(connection);
  // Reads hand out whole blocks of nBlockAlign bytes: it must be one sample of every channel.
  const ULONG blockAlign = static_cast<ULONG>(wave.nChannels) * wave.wBitsPerSample / 8;
  // 2 channels of 16 bits give 4; 1 channel of 4 bits gives 0 and is refused, as the ring read
  // takes a remainder by this value.
  if (blockAlign == 0 || wave.nBlockAlign != blockAlign) return STATUS_NO_MATCH;
  format.m_WaveFormat = wave;
  return STATUS_SUCCESS;
}

NTSTATUS AudioPinIntersectHandler(PVOID context, PIRP irp, PKSP_PIN pin, PKSDATARANGE callerRange,
                                  PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data, PULONG dataSize) {
  if (callerRange->FormatSize < sizeof(KSDATARANGE_AUDIO)) return STATUS_NO_MATCH;
  // A size query is answered before the ranges are compared, so it reports 82 bytes even for a
  // range that the real call then refuses.
  if (bufferSize == 0) {
    *dataSize = kWaveFormatBytes;
    return STATUS_BUFFER_OVERFLOW;
  }
  if (bufferSize < kWaveFormatBytes) return STATUS_BUFFER_TOO_SMALL;
  const auto* caller = reinterpret_cast<const KSDATARANGE_AUDIO*>(callerRange);
  const auto* offered = reinterpret_cast<const KSDATARANGE_AUDIO*>(descriptorRange);
  *dataSize = kWaveFormatBytes;
  // The offered minima are tested but the answer carries the offered maxima, so the two agree only
  // while the descriptor's minimum and maximum are equal.
  if (offered->MaximumChannels > caller->MaximumChannels ||
      offered->MinimumBitsPerSample < caller->MinimumBitsPerSample ||
      offered->MinimumBitsPerSample > caller->MaximumBitsPerSample ||
      offered->MinimumSampleFrequency < caller->MinimumSampleFrequency ||
      offered->MinimumSampleFrequency > caller->MaximumSampleFrequency)
    return STATUS_NO_MATCH;

  KSDATAFORMAT_WAVEFORMATEX result;
  // A data range begins with the same header as a data format, so the GUIDs and flags carry over;
  // FormatSize and SampleSize are then replaced.
  RtlCopyMemory(&result.DataFormat, descriptorRange, sizeof(KSDATAFORMAT));
  result.DataFormat.FormatSize = kWaveFormatBytes;
  WAVEFORMATEX& wave = result.WaveFormatEx;
  wave.wFormatTag = WAVE_FORMAT_PCM;
  wave.nChannels = static_cast<WORD>(offered->MaximumChannels);
  wave.nSamplesPerSec = offered->MaximumSampleFrequency;
  wave.wBitsPerSample = static_cast<WORD>(offered->MaximumBitsPerSample);
  wave.nBlockAlign = static_cast<WORD>(wave.wBitsPerSample / 8 * wave.nChannels);
  result.DataFormat.SampleSize = wave.nBlockAlign;
  // For 16-bit stereo at 48000 Hz, nBlockAlign is 4 and this is 192000.
  wave.nAvgBytesPerSec = static_cast<DWORD>(wave.nBlockAlign) * wave.nSamplesPerSec;
  wave.cbSize = 0;
  RtlCopyMemory(data, &result, kWaveFormatBytes);
  return STATUS_SUCCESS;
}

}  // namespace forms
