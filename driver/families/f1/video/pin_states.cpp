// The video pin's state machine: client-slot ownership from ACQUIRE to STOP, pacing from PAUSE, the output format
// published at RUN, and the drain before a slot is given back.
#include "driver/common/shared_word.h"
#include "driver/families/f1/video/pin_canvas.h"
#include "driver/families/f1/video/video_pin.h"

namespace family1 {
namespace {

// Moves a video pin through its states and keeps the filter's shared counts in step. The base
// class takes a client slot and clock when leaving STOP and undoes that on failure; the video pin
// adds the work buffer, canvas and pacing. VideoPinRefCount counts acquired pins, m_nStreamingPins
// counts pins that need pacing, and inProcess shows whether a pass is inside the filter. A slot or
// buffer is given back only once inProcess has been seen at zero, so a Stop that times out leaves
// them for a later ACQUIRE or the destructor.
constexpr ULONG kLastPinDrainPolls = 2000;   // of 1 ms
constexpr ULONG kOtherPinsDrainPolls = 500;

ULONG PinId(PKSPIN pin) { return pin != nullptr ? pin->Id : static_cast<ULONG>(-1); }

}  // namespace

NTSTATUS CCapturePinBase::ReserveClientSlot() {
  CVideoCaptureFilter* filter = m_pFilterContext;
  if (m_pDevice->IsLost()) {
    m_pDevice->MarkDeviceLost();
    return STATUS_DEVICE_NOT_CONNECTED;
  }
  if (filter->m_nChannel < 0 || filter->m_nChannel >= static_cast<LONG>(kMaxVideoChannels))
    return STATUS_INSUFFICIENT_RESOURCES;
  const ULONG ch = static_cast<ULONG>(filter->m_nChannel);
  LONG ref = LoadShared(filter->VideoPinRefCount);
  bool countedNow = false;
  // The counted flag limits each pin to one reference, however often this runs before the matching
  // decrement.
  if (!counted) {
    ref = InterlockedIncrement(&filter->VideoPinRefCount);
    counted = 1;
    decDone = 0;
    countedNow = true;
  }
  // The pin may still own a slot here, kept by a Stop whose drain timed out; it is then used again
  // instead of allocating a second one.
  if (VideoInfoIndex == static_cast<LONG>(kNoSlot)) {
    const ULONG slot = filter->FindFreeVideoSlot();
    const LONG result = slot == kNoSlot ? -1 : m_pDevice->AllocVideoBuffer(ch, slot);
    if (slot == kNoSlot || result != 0) {
      // Only a reference taken by this call is returned, so the count stays balanced on failure.
      if (countedNow) {
        ref = InterlockedDecrement(&filter->VideoPinRefCount);
        counted = 0;
        decDone = 1;
      }
      DbgPrint("[ZR]ACQUIRE alloc failed pinId=%u ref=%ld idx=%d ret=%d", PinId(m_pKsPin), ref,
               static_cast<LONG>(slot), result);
      VideoInfoIndex = kNoSlot;
      return STATUS_INSUFFICIENT_RESOURCES;
    }
    VideoInfoIndex = static_cast<LONG>(slot);
  }
  // The first pin makes its slot the active one; a later pin does so only when no slot is active.
  if (ref == 1 || LoadShared(filter->Active) == static_cast<LONG>(kNoSlot)) StoreShared(filter->Active, VideoInfoIndex);
  filter->AttachVideoSlot(m_pKsPin->Id, static_cast<ULONG>(VideoInfoIndex));
  DbgPrint("[ZR]ACQUIRE [%d] Id=%u ref=%ld VideoInfoIndex=%d Active=%d", filter->m_nChannel, PinId(m_pKsPin), ref,
           VideoInfoIndex, LoadShared(filter->Active));
  KsPinGetReferenceClockInterface(m_pKsPin, &m_pClock);
  return STATUS_SUCCESS;
}

// Undoes what the ACQUIRE from STOP took, for an ACQUIRE that failed after the slot was reserved.
void CCapturePinBase::ReleaseClientSlot() {
  CVideoCaptureFilter* filter = m_pFilterContext;
  if (m_pClock != nullptr) {
    m_pClock->Release();
    m_pClock = nullptr;
  }
  if (VideoInfoIndex != static_cast<LONG>(kNoSlot)) {
    // The filter lets go of the slot before the device gets it back, so it does not refer to a
    // slot that another client may be given.
    filter->DetachVideoSlot(m_pKsPin->Id);
    m_pDevice->RleaseVideoBuffer(static_cast<ULONG>(filter->m_nChannel), static_cast<ULONG>(VideoInfoIndex));
    VideoInfoIndex = kNoSlot;
  }
  if (counted && !decDone) {
    InterlockedDecrement(&filter->VideoPinRefCount);
    counted = 0;
    decDone = 1;
  }
  filter->SelectActiveVideoSlot();
}

CCapturePinBase::~CCapturePinBase() {
  // A slot still held here means that no Stop gave it back, for instance because its drain timed
  // out. Without one there is nothing to undo.
  if (VideoInfoIndex == static_cast<LONG>(kNoSlot)) return;
  AwaitFilterPasses();
  ReleaseClientSlot();
  // As at Stop: the channel's last client is gone.
  if (!m_pFilterContext->ChannelHasClient())
    m_pDevice->StopVideoChannel(static_cast<ULONG>(m_pFilterContext->m_nChannel));
}

// Has no time limit, unlike the drain in Stop: its callers go on to release what a running pass
// may be using, so they cannot continue early.
void CCapturePinBase::AwaitFilterPasses() {
  while (LoadShared(m_pFilterContext->inProcess) != 0) SleepOneMillisecond();
}

NTSTATUS CCapturePinBase::SetDeviceState(KSSTATE to, KSSTATE from) {
  NTSTATUS status = STATUS_SUCCESS;
  switch (to) {
    case KSSTATE_STOP:
      m_nDropCount = 0;
      m_nPictureNumber = 0;
      if (m_pClock != nullptr) {
        m_pClock->Release();
        m_pClock = nullptr;
      }
      status = Stop(from);
      break;
    case KSSTATE_ACQUIRE:
      // Only the way up from STOP takes a slot. Coming down from PAUSE the pin still owns one, so
      // a failure there must not release it.
      if (from == KSSTATE_STOP) {
        status = ReserveClientSlot();
        if (!NT_SUCCESS(status)) break;
        status = Acquire(from);
        if (!NT_SUCCESS(status)) ReleaseClientSlot();
      } else {
        status = Acquire(from);
      }
      break;
    case KSSTATE_PAUSE:
      status = Pause(from);
      break;
    case KSSTATE_RUN:
      status = Run(from);
      break;
  }
  // A failed transition leaves the recorded state as it was.
  if (NT_SUCCESS(status)) m_nState = to;
  return status;
}

NTSTATUS CVideoCapturePin::Acquire(KSSTATE from) {
  CVideoCaptureFilter* filter = m_pFilterContext;
  if (from == KSSTATE_PAUSE) {
    // Pacing serves every streaming pin of the filter: only the last one to step down stops it.
    if (m_bStreaming) {
      // The flag pairs this decrement with the increment in Pause, so a pin is counted at most
      // once. With two pins streaming, the first to step down leaves 1 and pacing goes on; the
      // second reaches 0 and stops it.
      m_bStreaming = false;
      if (InterlockedDecrement(&filter->m_nStreamingPins) == 0) filter->StopStream();
    }
    return STATUS_SUCCESS;
  }
  // Withdraws the stop mark that the last pin's Stop left on the filter.
  InterlockedExchange(&filter->m_bFilterStopping, 0);
  m_nReadIndex = 0;
  m_nLastBuffer = -1;
  // What a Stop kept for a pass still inside the filter goes once that pass has left.
  if (m_pCanvas != nullptr || m_pFrameBuffer != nullptr) {
    AwaitFilterPasses();
    FreeMessageBuffers();
  }
  const KS_BITMAPINFOHEADER& bmi = m_pVideoInfo->bmiHeader;
  // The work buffer has to exist before CreatePinCanvas, which builds the canvas over it. If that
  // fails the buffer is freed here, and SetDeviceState then gives the slot back.
  m_pFrameBuffer = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPoolNx, bmi.biSizeImage, kVideoPinBufferTag));
  if (m_pFrameBuffer == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  m_bHwProcAmp = m_pDevice->m_bHwProcAmp;
  NTSTATUS status = CreatePinCanvas(this);
  if (!NT_SUCCESS(status)) {
    ExFreePoolWithTag(m_pFrameBuffer, kVideoPinBufferTag);
    m_pFrameBuffer = nullptr;
  }
  return status;
}

NTSTATUS CVideoCapturePin::Pause(KSSTATE from) {
  // On the way up the pin joins the pacing count and starts the stream at its frame interval. From
  // any other state, such as RUN, the filter is paused and the count stays unchanged.
  if (from == KSSTATE_ACQUIRE) {
    m_nNoVideoFrames = 0;
    if (!m_bStreaming) {
      m_bStreaming = true;
      InterlockedIncrement(&m_pFilterContext->m_nStreamingPins);
    }
    m_pFilterContext->StartStream(m_pVideoInfo->AvgTimePerFrame);
  } else {
    m_pFilterContext->Pause();
  }
  return STATUS_SUCCESS;
}

NTSTATUS CVideoCapturePin::Run(KSSTATE from) {
  if (from != KSSTATE_PAUSE) return STATUS_SUCCESS;
  m_nReadIndex = 0;
  const KS_BITMAPINFOHEADER& bmi = m_pVideoInfo->bmiHeader;
  const LONGLONG interval = m_pVideoInfo->AvgTimePerFrame;
  ChannelFormat& published = m_pDevice->m_ChannelFormat[m_pFilterContext->m_nChannel][0];
  StoreShared(published.OutputWidth, static_cast<ULONG>(bmi.biWidth));
  StoreShared(published.OutputHeight, static_cast<ULONG>(bmi.biHeight < 0 ? -bmi.biHeight : bmi.biHeight));
  // The interval is in units of 100 ns and must not be zero. The division truncates: 400000 gives
  // 25 frames per second, and 166833 gives 59.
  StoreShared(published.OutputRate, static_cast<ULONG>(10000000 / interval));
  // A positive height means bottom-up rows for RGB only; YUV output leaves the flag at 0.
  m_bRgbBottomUp = bmi.biHeight > 0 && m_nOutputFormat == 0 ? 1 : 0;
  m_pFilterContext->StartStream(interval);
  return STATUS_SUCCESS;
}

NTSTATUS CVideoCapturePin::Stop(KSSTATE from) {
  CVideoCaptureFilter* filter = m_pFilterContext;
  // Read up front so that a pin whose reference is already gone still judges by the filter's
  // current count.
  LONG ref = LoadShared(filter->VideoPinRefCount);
  if (m_bStreaming) {
    m_bStreaming = false;
    InterlockedDecrement(&filter->m_nStreamingPins);
  }
  if (counted && !decDone) {
    ref = InterlockedDecrement(&filter->VideoPinRefCount);
    counted = 0;
    decDone = 1;
    if (ref < 0) DbgPrint("[ZR][LIFE][ERR] VideoPinRefCount negative pinId=%u ref=%ld\n", PinId(m_pKsPin), ref);
  } else {
    DbgPrint("[ZR][LIFE] Stop ignored pinId=%u counted=%d decDone=%d currRef=%ld\n", PinId(m_pKsPin), counted, decDone, ref);
  }
  if (ref == 0) {
    // The last pin marks the filter as stopping and ends the stream before the drain below, so
    // that the wait is not prolonged by newly paced passes.
    InterlockedExchange(&filter->m_bFilterStopping, 1);
    filter->StopStream();
  }

  bool passStillInside = false;
  if (VideoInfoIndex < static_cast<LONG>(kNoSlot)) {
    // The last pin waits for up to 2000 sleeps of a millisecond, the others for up to 500, as
    // passes for the remaining pins may keep the filter busy.
    const ULONG polls = ref == 0 ? kLastPinDrainPolls : kOtherPinsDrainPolls;
    for (ULONG poll = 0; poll < polls && LoadShared(filter->inProcess) != 0; ++poll) SleepOneMillisecond();
    if (LoadShared(filter->inProcess) != 0) {
      // The slot stays attached and VideoInfoIndex keeps its value, which is how ReserveClientSlot
      // and the destructor recognise the unfinished release.
      passStillInside = true;
      DbgPrint("[ZR][LIFE][WARN] Stop drain timeout pinId=%u ref=%ld videoIndex=%d inProcess=%ld - skip RleaseVideoBuffer\n",
               PinId(m_pKsPin), ref, VideoInfoIndex, LoadShared(filter->inProcess));
    } else {
      const ULONG slot = static_cast<ULONG>(VideoInfoIndex);
      DbgPrint("[ZR][LIFE] RleaseVideoBuffer begin pinId=%u ref=%ld videoIndex=%d\n", PinId(m_pKsPin), ref, VideoInfoIndex);
      filter->DetachVideoSlot(m_pKsPin->Id);
      m_pDevice->RleaseVideoBuffer(static_cast<ULONG>(filter->m_nChannel), slot);
      DbgPrint("[ZR][LIFE] RleaseVideoBuffer end pinId=%u videoIndex=%d\n", PinId(m_pKsPin), VideoInfoIndex);
      VideoInfoIndex = kNoSlot;
      // The last client of the channel is gone: a stream stopped earlier while another slot was still held left the
      // channel enabled, and nothing would disable it before the board stops.
      if (!filter->ChannelHasClient()) m_pDevice->StopVideoChannel(static_cast<ULONG>(filter->m_nChannel));
      // With no pins left there is no active slot; otherwise the filter chooses again among the
      // remaining ones.
      if (ref <= 0) {
        StoreShared(filter->Active, static_cast<LONG>(kNoSlot));
      } else {
        filter->SelectActiveVideoSlot();
      }
    }
  }
  // A pass still inside may draw into the canvas and work buffer: they stay until the next ACQUIRE or the pin's
  // destruction finds the filter idle.
  if (!passStillInside) FreeMessageBuffers();
  return STATUS_SUCCESS;
}

void CVideoCapturePin::FreeMessageBuffers() {
  // The canvas draws into the work buffer, so it goes first. Both steps skip what is already null,
  // which allows repeated calls.
  DestroyPinCanvas(this);
  if (m_pFrameBuffer != nullptr) {
    ExFreePoolWithTag(m_pFrameBuffer, kVideoPinBufferTag);
    m_pFrameBuffer = nullptr;
  }
}

}  // namespace family1
