// Board family 1's audio capture: the filter context with its client slot, 10 ms timer and ring, the capture pin's
// context, and the routines of both.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f1/device/device.h"

#include <ksmedia.h>

namespace family1 {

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

// The context of one opened audio filter (the filter's Context, owned by its object bag).
struct AudioCaptureContext {
  volatile LONG m_bStop;    // 1 from the start of a stop until the next start
  volatile LONG m_nSlot;    // the attached AudioSlot 0..15; kNoSlot for none
  ULONG m_bSlotAttached;    // the slot's buffers were allocated by this context
  ULONG m_nComponentVersion;
  LONG m_nHardwareChannel;  // 0..3 embedded audio, 4 the line-in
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
  LONG m_nChunkIndex;       // the slot buffer (0..15) being drained
  ULONG m_nChunkRemaining;  // bytes of that buffer not yet in the ring
  PKSFILTER m_pKsFilter;
};

// Whether the filter names one of the board's audio channels (always, for the descriptors of this driver).
inline bool HasHardwareChannel(const AudioCaptureContext* context) {
  return context->m_nHardwareChannel >= 0 && context->m_nHardwareChannel < static_cast<LONG>(kAudioChannels);
}

// The context of an audio capture pin (the pin's Context, owned by its object bag).
struct AudioPinContext {
  PIKSREFERENCECLOCK m_pClock;  // held from ACQUIRE to STOP; null without a clock
  PKSPIN m_pKsPin;
  AudioCaptureContext* m_pFilterContext;
  volatile LONG m_nState;  // the pin's KSSTATE after its last accepted change
  Device* m_pDevice;
};

// Filter.
NTSTATUS AudioFilterCreate(PKSFILTER filter, PIRP irp);
void InitAudioCaptureContext(AudioCaptureContext* context, PKSFILTER filter);
void FreeAudioCaptureContext(PVOID context);
void DeleteAudioCaptureContext(AudioCaptureContext* context, bool freeContext);
NTSTATUS AudioFilterDispatchProcess(PKSFILTER filter, PKSPROCESSPIN_INDEXENTRY index);
NTSTATUS AudioFilterProcess(AudioCaptureContext* context, PKSPROCESSPIN_INDEXENTRY index);

// Client slot.
ULONG FindFreeAudioSlot(AudioCaptureContext* context);
LONG AttachAudioSlot(AudioCaptureContext* context, ULONG slot);
void DetachAudioSlot(AudioCaptureContext* context);

// Capture and its timer.
void StartAudioCapture(AudioCaptureContext* context);
void StopAudioCapture(AudioCaptureContext* context);
void AudioTimerTick(AudioCaptureContext* context);
void AudioTimerDpc(PKDPC dpc, PVOID context, PVOID systemArgument1, PVOID systemArgument2);

// Ring.
NTSTATUS AllocAudioRing(AudioCaptureContext* context);
void FreeAudioRing(AudioCaptureContext* context);
ULONG FillAudioRing(AudioCaptureContext* context);
ULONG ReadAudioRing(AudioCaptureContext* context, PUCHAR buffer, ULONG bytes);

// Capture pin.
NTSTATUS AudioPinCreate(PKSPIN pin, PIRP irp);
void FreeAudioPinContext(PVOID context);
NTSTATUS AudioPinSetDataFormat(PKSPIN pin, PKSDATAFORMAT oldFormat, PKSMULTIPLE_ITEM oldAttributes,
                               const KSDATARANGE* dataRange, const KSATTRIBUTE_LIST* attributeRange);
NTSTATUS AudioPinIntersectHandler(PVOID context, PIRP irp, PKSP_PIN pin, PKSDATARANGE callerRange,
                                  PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data, PULONG dataSize);
NTSTATUS AudioPinDispatchSetDeviceState(PKSPIN pin, KSSTATE to, KSSTATE from);
NTSTATUS AudioPinSetDeviceState(AudioPinContext* context, KSSTATE to, KSSTATE from);
void AudioPinProcess(AudioPinContext* context, PKSPROCESSPIN processPin);

}  // namespace family1
