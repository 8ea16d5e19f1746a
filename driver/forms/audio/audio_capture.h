// The audio capture forms over a family description: the filter context with its client slot, 10 ms timer and
// ring, the capture pin's context, the routines of both, and the dispatch tables a family's descriptors point at.
#pragma once

#include "driver/common/kernel.h"

#include <ksmedia.h>

namespace forms {

// 48 kHz stereo 16-bit PCM: 192000 bytes per second.
constexpr ULONG kAudioRingSize = 3840;   // bytes: 20 ms
constexpr ULONG kAudioTickBytes = 1920;  // 10 ms: the most a tick leaves in the ring
constexpr ULONG kAudioUnitBytes = 960;   // 5 ms: stream buffers get whole units of audio only
constexpr LONG kAudioTickPeriodMs = 10;
constexpr ULONG kAudioTimerResolution = 10000;  // 1 ms in 100 ns units
// AudioCaptureContext::m_nCaptureState.
constexpr LONG kCaptureNeverStarted = -1;
constexpr LONG kCaptureStopped = 0;
constexpr LONG kCaptureRunning = 1;

// The context of one opened audio filter (the filter's Context, owned by its object bag). `Family` describes the
// board family (see the family's audio_family.h): its Device, audio channel and slot counts, pool tags and the
// reads of its device.
template <class Family>
struct AudioCaptureContext {
  using Device = typename Family::Device;

  volatile LONG m_bStop;    // 1 from the start of a stop until the next start
  volatile LONG m_nSlot;    // the attached client slot; Family::kNoSlot for none
  ULONG m_bSlotAttached;    // the slot's buffers were allocated by this context
  ULONG m_nComponentVersion;
  LONG m_nHardwareChannel;  // the board's audio channel: the component Version - 1
  LONG m_nCaptureState;     // kCaptureNeverStarted, kCaptureRunning or kCaptureStopped
  Device* m_pDevice;
  KDPC m_TimerDpc;
  KTIMER m_Timer;           // periodic, kAudioTickPeriodMs
  KEVENT m_TickIdleEvent;   // notification: set by a tick that ends while a stop waits
  volatile LONG m_bTickBusy;  // 1 while a tick runs
  PUCHAR m_pRing;
  ULONG m_nRingSize;
  ULONG m_nReadOffset;
  ULONG m_nWriteOffset;
  volatile ULONG m_nFill;   // bytes in the ring; changed under m_RingLock, read without it as a hint
  KSPIN_LOCK m_RingLock;    // guards the offsets, the fill and the ring's bytes
  LONG m_nChunkIndex;       // the slot buffer being drained
  ULONG m_nChunkRemaining;  // bytes of that buffer not yet in the ring
  PKSFILTER m_pKsFilter;
};

// Whether the filter names one of the board's audio channels (always, for the descriptors of this driver).
template <class Family>
bool HasHardwareChannel(const AudioCaptureContext<Family>* context) {
  return context->m_nHardwareChannel >= 0 && context->m_nHardwareChannel < static_cast<LONG>(Family::kAudioChannels);
}

// The context of an audio capture pin (the pin's Context, owned by its object bag), with what the family's read
// kind (Family::AudioReads, audio_reads.h) keeps of the pin's format.
template <class Family>
struct AudioPinContext : Family::AudioReads::PinFormat {
  PIKSREFERENCECLOCK m_pClock;  // held from ACQUIRE to STOP; null without a clock
  PKSPIN m_pKsPin;
  AudioCaptureContext<Family>* m_pFilterContext;
  volatile LONG m_nState;  // the pin's KSSTATE after its last accepted change
  typename Family::Device* m_pDevice;
};

// Filter.
template <class Family>
NTSTATUS AudioFilterCreate(PKSFILTER filter, PIRP irp);
template <class Family>
void InitAudioCaptureContext(AudioCaptureContext<Family>* context, PKSFILTER filter);
template <class Family>
void FreeAudioCaptureContext(PVOID context);
template <class Family>
void DeleteAudioCaptureContext(AudioCaptureContext<Family>* context, bool freeContext);
template <class Family>
NTSTATUS AudioFilterDispatchProcess(PKSFILTER filter, PKSPROCESSPIN_INDEXENTRY index);
template <class Family>
NTSTATUS AudioFilterProcess(AudioCaptureContext<Family>* context, PKSPROCESSPIN_INDEXENTRY index);

// Client slot.
template <class Family>
ULONG FindFreeAudioSlot(AudioCaptureContext<Family>* context);
template <class Family>
LONG AttachAudioSlot(AudioCaptureContext<Family>* context, ULONG slot);
template <class Family>
void DetachAudioSlot(AudioCaptureContext<Family>* context);

// Capture and its timer.
template <class Family>
void StartAudioCapture(AudioCaptureContext<Family>* context);
template <class Family>
void StopAudioCapture(AudioCaptureContext<Family>* context);
template <class Family>
void AudioTimerTick(AudioCaptureContext<Family>* context);
template <class Family>
void AudioTimerDpc(PKDPC dpc, PVOID context, PVOID systemArgument1, PVOID systemArgument2);

// Ring.
template <class Family>
NTSTATUS AllocAudioRing(AudioCaptureContext<Family>* context);
template <class Family>
void FreeAudioRing(AudioCaptureContext<Family>* context);
template <class Family>
ULONG FillAudioRing(AudioCaptureContext<Family>* context);
// Whole 960-byte units, then silence to `bytes`; returns `bytes` (0 without a ring).
template <class Family>
ULONG ReadAudioRing(AudioCaptureContext<Family>* context, PUCHAR buffer, ULONG bytes);
// Whole blocks of `blockAlign` bytes, as many as the ring holds and `bytes` takes, and no silence; returns the
// bytes written (0 without a ring or a block size).
template <class Family>
ULONG ReadAudioRing(AudioCaptureContext<Family>* context, PUCHAR buffer, ULONG bytes, ULONG blockAlign);

// Capture pin.
template <class Family>
NTSTATUS AudioPinCreate(PKSPIN pin, PIRP irp);
template <class Family>
void FreeAudioPinContext(PVOID context);
template <class Family>
NTSTATUS AudioPinDispatchSetDeviceState(PKSPIN pin, KSSTATE to, KSSTATE from);
template <class Family>
NTSTATUS AudioPinSetDeviceState(AudioPinContext<Family>* context, KSSTATE to, KSSTATE from);
template <class Family>
void AudioPinProcess(AudioPinContext<Family>* context, PKSPROCESSPIN processPin);

// The capture pin's one PCM format, which no family changes.
NTSTATUS AudioPinSetDataFormat(PKSPIN pin, PKSDATAFORMAT oldFormat, PKSMULTIPLE_ITEM oldAttributes,
                               const KSDATARANGE* dataRange, const KSATTRIBUTE_LIST* attributeRange);
NTSTATUS AudioPinIntersectHandler(PVOID context, PIRP irp, PKSP_PIN pin, PKSDATARANGE callerRange,
                                  PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data, PULONG dataSize);

template <class Family>
inline constexpr KSFILTER_DISPATCH kAudioFilterDispatch = {
    .Create = AudioFilterCreate<Family>,
    .Close = nullptr,
    .Process = AudioFilterDispatchProcess<Family>,
    .Reset = nullptr,
};

template <class Family>
inline constexpr KSPIN_DISPATCH kAudioCapturePinDispatch = {
    .Create = AudioPinCreate<Family>,
    .Close = nullptr,
    .Process = nullptr,
    .Reset = nullptr,
    .SetDataFormat = AudioPinSetDataFormat,
    .SetDeviceState = AudioPinDispatchSetDeviceState<Family>,
};

}  // namespace forms
