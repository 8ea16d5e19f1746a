// The audio capture pin: creation, the one PCM format it accepts and offers, its state changes (slot and clock at
// ACQUIRE, capture from PAUSE) and its processing into stream buffers.
#include "driver/common/pool_tag.h"
#include "driver/common/shared_word.h"
#include "driver/families/f1/audio/audio_capture.h"

#include <ksmedia.h>

namespace family1 {
namespace {

constexpr ULONG kPinTag = PoolTag("KCNw");
constexpr ULONG kWaveFormatBytes = sizeof(KSDATAFORMAT_WAVEFORMATEX);  // 82
static_assert(kWaveFormatBytes == 82, "KSDATAFORMAT followed by an 18-byte WAVEFORMATEX");

// The caller's WAVEFORMATEX, read byte-wise: the format follows the 64-byte header unaligned.
WAVEFORMATEX WaveFormatOf(const KSDATAFORMAT* format) {
  WAVEFORMATEX wave;
  RtlCopyMemory(&wave, reinterpret_cast<const UCHAR*>(format) + sizeof(KSDATAFORMAT), sizeof wave);
  return wave;
}

void ReleaseClock(AudioPinContext* context) {
  if (context->m_pClock == nullptr) return;
  context->m_pClock->Release();
  context->m_pClock = nullptr;
}

}  // namespace

void FreeAudioPinContext(PVOID context) { ExFreePoolWithTag(context, kPinTag); }

NTSTATUS AudioPinCreate(PKSPIN pin, PIRP irp) {
  auto* context = static_cast<AudioPinContext*>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(AudioPinContext), kPinTag));
  if (context == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  RtlZeroMemory(context, sizeof *context);
  context->m_pClock = nullptr;
  context->m_pKsPin = pin;
  context->m_pFilterContext = static_cast<AudioCaptureContext*>(KsPinGetParentFilter(pin)->Context);
  context->m_nState = KSSTATE_STOP;
  context->m_pDevice = DeviceOf(KsPinGetDevice(pin));
  const NTSTATUS status = KsAddItemToObjectBag(pin->Bag, context, FreeAudioPinContext);
  if (!NT_SUCCESS(status)) {
    FreeAudioPinContext(context);
    return status;
  }
  pin->Context = context;
  return STATUS_SUCCESS;
}

NTSTATUS AudioPinSetDataFormat(PKSPIN pin, PKSDATAFORMAT oldFormat, PKSMULTIPLE_ITEM oldAttributes,
                               const KSDATARANGE* dataRange, const KSATTRIBUTE_LIST* attributeRange) {
  const PKSDATAFORMAT format = pin->ConnectionFormat;
  if (format->FormatSize < kWaveFormatBytes || dataRange->FormatSize < sizeof(KSDATARANGE_AUDIO)) return STATUS_NO_MATCH;
  const auto* range = reinterpret_cast<const KSDATARANGE_AUDIO*>(dataRange);
  const WAVEFORMATEX wave = WaveFormatOf(format);
  if (wave.wFormatTag != WAVE_FORMAT_PCM || wave.nChannels != range->MaximumChannels ||
      wave.nSamplesPerSec != range->MaximumSampleFrequency || wave.wBitsPerSample != range->MaximumBitsPerSample)
    return STATUS_NO_MATCH;
  return STATUS_SUCCESS;
}

NTSTATUS AudioPinIntersectHandler(PVOID context, PIRP irp, PKSP_PIN pin, PKSDATARANGE callerRange,
                                  PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data, PULONG dataSize) {
  if (callerRange->FormatSize < sizeof(KSDATARANGE_AUDIO)) return STATUS_NO_MATCH;
  if (bufferSize == 0) {
    *dataSize = kWaveFormatBytes;
    return STATUS_BUFFER_OVERFLOW;
  }
  if (bufferSize < kWaveFormatBytes) return STATUS_BUFFER_TOO_SMALL;
  const auto* caller = reinterpret_cast<const KSDATARANGE_AUDIO*>(callerRange);
  const auto* offered = reinterpret_cast<const KSDATARANGE_AUDIO*>(descriptorRange);
  *dataSize = kWaveFormatBytes;
  if (offered->MaximumChannels > caller->MaximumChannels ||
      offered->MinimumBitsPerSample < caller->MinimumBitsPerSample ||
      offered->MinimumBitsPerSample > caller->MaximumBitsPerSample ||
      offered->MinimumSampleFrequency < caller->MinimumSampleFrequency ||
      offered->MinimumSampleFrequency > caller->MaximumSampleFrequency)
    return STATUS_NO_MATCH;

  KSDATAFORMAT_WAVEFORMATEX result;
  RtlCopyMemory(&result.DataFormat, descriptorRange, sizeof(KSDATAFORMAT));
  result.DataFormat.FormatSize = kWaveFormatBytes;
  WAVEFORMATEX& wave = result.WaveFormatEx;
  wave.wFormatTag = WAVE_FORMAT_PCM;
  wave.nChannels = static_cast<WORD>(offered->MaximumChannels);
  wave.nSamplesPerSec = offered->MaximumSampleFrequency;
  wave.wBitsPerSample = static_cast<WORD>(offered->MaximumBitsPerSample);
  wave.nBlockAlign = static_cast<WORD>(wave.wBitsPerSample / 8 * wave.nChannels);
  result.DataFormat.SampleSize = wave.nBlockAlign;
  wave.nAvgBytesPerSec = static_cast<DWORD>(wave.nBlockAlign) * wave.nSamplesPerSec;
  wave.cbSize = 0;
  RtlCopyMemory(data, &result, kWaveFormatBytes);
  return STATUS_SUCCESS;
}

NTSTATUS AudioPinSetDeviceState(AudioPinContext* context, KSSTATE to, KSSTATE from) {
  AudioCaptureContext* filter = context->m_pFilterContext;
  if (to == KSSTATE_STOP) {
    ReleaseClock(context);
    // A pin that steps back from ACQUIRE without having streamed gives its slot back here, so the next ACQUIRE
    // does not take a second one (a stop of the capture has already given back a slot that streamed).
    if (from == KSSTATE_ACQUIRE) DetachAudioSlot(filter);
  } else if (to == KSSTATE_ACQUIRE && from == KSSTATE_STOP) {
    if (HasHardwareChannel(filter)) {
      const ULONG slot = FindFreeAudioSlot(filter);
      const bool attached = slot != kNoSlot && AttachAudioSlot(filter, slot) == 0;
      // A filter that captured before goes on without a slot and delivers silence.
      if (!attached && filter->m_nCaptureState == kCaptureNeverStarted) return STATUS_INSUFFICIENT_RESOURCES;
    }
    if (!NT_SUCCESS(KsPinGetReferenceClockInterface(context->m_pKsPin, &context->m_pClock))) context->m_pClock = nullptr;
  } else if (to == KSSTATE_ACQUIRE && from == KSSTATE_PAUSE) {
    StopAudioCapture(filter);
  } else if (to == KSSTATE_PAUSE && from == KSSTATE_ACQUIRE) {
    StartAudioCapture(filter);
  }
  StoreShared(context->m_nState, static_cast<LONG>(to));
  return STATUS_SUCCESS;
}

NTSTATUS AudioPinDispatchSetDeviceState(PKSPIN pin, KSSTATE to, KSSTATE from) {
  return AudioPinSetDeviceState(static_cast<AudioPinContext*>(pin->Context), to, from);
}

void AudioPinProcess(AudioPinContext* context, PKSPROCESSPIN processPin) {
  const ULONG available = processPin->BytesAvailable;
  if (available == 0) return;
  processPin->BytesUsed = ReadAudioRing(context->m_pFilterContext, static_cast<PUCHAR>(processPin->Data), available);
  processPin->Terminate = processPin->BytesUsed == available;
  if (context->m_pClock == nullptr) return;
  const LONGLONG time = context->m_pClock->GetTime();
  PKSSTREAM_HEADER header = processPin->StreamPointer->StreamHeader;
  header->OptionsFlags |= KSSTREAM_HEADER_OPTIONSF_TIMEVALID;
  header->PresentationTime.Time = time;
  header->PresentationTime.Numerator = 1;
  header->PresentationTime.Denominator = 1;
}

}  // namespace family1
