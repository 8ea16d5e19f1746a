// The video pin forms over a family description: the base that owns a client slot from ACQUIRE to STOP, and the
// capture/preview pin with format negotiation, message frames and processing; and the pin dispatch a family's pin
// descriptors point at.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_object.h"
#include "driver/forms/video/last_frame_cache.h"
#include "driver/forms/video/output_geometry.h"
#include "driver/forms/video/video_filter.h"
#include "driver/forms/video/video_forms_fwd.h"
#include "driver/lib/imaging/picture_adjust.h"

#include <ksmedia.h>

class CFrameCanvas;

namespace forms {

template <class Family>
class CCapturePinBase : public PoolObject {
 public:
  using Device = typename Family::Device;
  using Filter = CVideoCaptureFilter<Family>;

  CCapturePinBase(PKSPIN pin, Device* device, Filter* filter);
  // Gives back a client slot that a Stop kept because its drain timed out.
  virtual ~CCapturePinBase();
  virtual NTSTATUS Run(KSSTATE from) { return STATUS_SUCCESS; }
  virtual NTSTATUS Pause(KSSTATE from) { return STATUS_SUCCESS; }
  virtual NTSTATUS Acquire(KSSTATE from) { return STATUS_SUCCESS; }
  virtual NTSTATUS Stop(KSSTATE from) { return STATUS_SUCCESS; }
  virtual NTSTATUS Process(PKSPROCESSPIN processPin, ULONG passCount) { return 0; }

  NTSTATUS SetDeviceState(KSSTATE to, KSSTATE from);
  ULONG GetDropCount() const { return m_nDropCount; }
  void SetFrameCounters(ULONG dropSnapshot, LONG frameMarker) {
    m_nDropSnapshot = dropSnapshot;
    m_nFrameMarker = frameMarker;
  }

  PIKSREFERENCECLOCK m_pClock = nullptr;
  PKSPIN m_pKsPin;
  Device* m_pDevice;
  Filter* m_pFilterContext;
  ULONG m_nDropCount = 0;
  LONGLONG m_nPictureNumber = 0;
  ULONG m_nDropSnapshot = 0;
  LONG m_nFrameMarker = 0;
  KSSTATE m_nState = KSSTATE_STOP;
  UCHAR counted = 0;
  UCHAR decDone = 0;
  LONG VideoInfoIndex = Family::kNoSlot;

 protected:
  // Waits until no processing pass is inside the filter: one that outlived a Stop's drain may still use what that
  // Stop kept (the slot, the canvas, the message-frame buffer, the format copy).
  void AwaitFilterPasses();

 private:
  NTSTATUS ReserveClientSlot();
  void ReleaseClientSlot();
};

// The family's work frames (`Family::WorkFrames`) are a base, so that its frame fill finds them under their own
// names; so is its last-frame cache (FrameCacheOf<Family>), which Process and the state steps drive.
template <class Family>
class CVideoCapturePin : public CCapturePinBase<Family>, public Family::WorkFrames, public FrameCacheOf<Family> {
 public:
  using Base = CCapturePinBase<Family>;
  using FrameCache = FrameCacheOf<Family>;
  using typename Base::Device;
  using typename Base::Filter;
  using Base::counted;
  using Base::decDone;
  using Base::m_nDropCount;
  using Base::m_nPictureNumber;
  using Base::m_nState;
  using Base::m_pClock;
  using Base::m_pDevice;
  using Base::m_pFilterContext;
  using Base::m_pKsPin;
  using Base::VideoInfoIndex;

  CVideoCapturePin(PKSPIN pin, Device* device, Filter* filter);
  ~CVideoCapturePin() override;
  NTSTATUS Run(KSSTATE from) override { return Run(typename Family::PinStates{}, from); }
  NTSTATUS Pause(KSSTATE from) override { return Pause(typename Family::PinStates{}, from); }
  NTSTATUS Acquire(KSSTATE from) override { return Acquire(typename Family::PinStates{}, from); }
  NTSTATUS Stop(KSSTATE from) override { return Stop(typename Family::PinStates{}, from); }
  NTSTATUS Process(PKSPROCESSPIN processPin, ULONG passCount) override;

  static NTSTATUS DispatchCreate(PKSPIN pin, PIRP irp);
  static NTSTATUS DispatchSetFormat(PKSPIN pin, PKSDATAFORMAT oldFormat, PKSMULTIPLE_ITEM oldAttributes,
                                    const KSDATARANGE* dataRange, const KSATTRIBUTE_LIST* attributeRange);
  static NTSTATUS DispatchSetDeviceState(PKSPIN pin, KSSTATE to, KSSTATE from);
  static NTSTATUS IntersectHandler(PVOID context, PIRP irp, PKSP_PIN pin, PKSDATARANGE callerRange,
                                   PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data, PULONG dataSize);
  static void Free(PVOID object);

  PKS_VIDEOINFOHEADER CaptureConnectionFormat();

  typename Family::AreaScaleState m_AreaScale{};
  ULONG m_nReadIndex = 0;
  // The capture buffer of the last frame this pin produced since ACQUIRE, or -1: the only buffer a fixed-rate
  // repeat may send again, since it certainly holds a whole frame. ACQUIRE from STOP forgets it: until the run's
  // first frame completes, the slot's buffers hold none of this run (new ones hold fresh pool).
  LONG m_nLastBuffer = -1;
  LONG m_nNoVideoFrames = 0;
  ULONG m_bHwProcAmp = 0;
  ULONG m_nOutputFormat = 0;  // 0 RGB24 or RGB32, 1 YUY2, 2 NV12
  ULONG m_bRgbBottomUp = 0;
  imaging::PictureAdjustment m_Picture{128, 128, 128, 0, 256, 256};
  PUCHAR m_pFrameBuffer = nullptr;
  PKS_VIDEOINFOHEADER m_pVideoInfo = nullptr;
  CFrameCanvas* m_pCanvas = nullptr;

 private:
  using Base::AwaitFilterPasses;

  // The steps of Process. Where a stream buffer of `bufferBytes` puts its rows: `pitch` bytes apart, `used` bytes
  // in all.
  struct BufferLayout {
    ULONG rowBytes;  // a tight row of the format
    ULONG pitch;
    ULONG used;
  };
  BufferLayout LayoutOf(ULONG bufferBytes) const;
  // Hands the buffer to the family's frame fill; true when a message frame must be drawn in its place. With a
  // last-frame cache in fixed-rate mode, a written frame is kept and a pass with nothing new sends the kept one.
  bool FillFromClientSlot(PKSPROCESSPIN processPin, ULONG channel, const BufferLayout& layout);
  // Completes the buffer as a written frame of `layout.used` bytes.
  void CompleteWrittenFrame(PKSPROCESSPIN processPin, const BufferLayout& layout);
  // Draws the message frame for `hdcp` (the input's HDCP state) and copies it into the buffer.
  void DeliverMessageFrame(PKSPROCESSPIN processPin, ULONG channel, ULONG hdcp, const BufferLayout& layout);
  // Time-stamps the buffer's stream header (a capture pin on a clock) or clears its time (the preview pin), and
  // records its size, picture number and drop count.
  void StampStreamHeader(PKSPROCESSPIN processPin);

  using FormatNegotiation = typename FormatNegotiationOf<Family>::Kind;
  // The negotiation of each kind; IntersectHandler and DispatchSetFormat forward to the family's.
  static NTSTATUS Intersect(TolerantFormats, PIRP irp, PKSDATARANGE callerRange, PKSDATARANGE descriptorRange,
                            ULONG bufferSize, PVOID data, PULONG dataSize);
  static NTSTATUS SetFormat(TolerantFormats, PKSPIN pin, PKSDATAFORMAT oldFormat, const KSDATARANGE* dataRange);
  static NTSTATUS Intersect(StrictFormats, PIRP irp, PKSDATARANGE callerRange, PKSDATARANGE descriptorRange,
                            ULONG bufferSize, PVOID data, PULONG dataSize);
  static NTSTATUS SetFormat(StrictFormats, PKSPIN pin, PKSDATAFORMAT oldFormat, const KSDATARANGE* dataRange);
  // A new format for a pin that already has one: taken only in STOP, through the family's state steps.
  static NTSTATUS ChangeStoppedPinFormat(PKSPIN pin);

  // Family 1's state steps, which the standard-definition boards' kind (SdPinStates) takes with its parameters.
  NTSTATUS Run(ReferencePinStates, KSSTATE from);
  NTSTATUS Pause(ReferencePinStates, KSSTATE from);
  NTSTATUS Acquire(ReferencePinStates, KSSTATE from);
  NTSTATUS Stop(ReferencePinStates, KSSTATE from);
  // A format change of a pin in STOP that passed every check: takes the new connection format.
  NTSTATUS ChangeFormat(ReferencePinStates);

  // The steps of pins whose filter carries a drain event.
  NTSTATUS Run(DrainPinStates, KSSTATE from);
  NTSTATUS Pause(DrainPinStates, KSSTATE from) { return PauseSteps(from); }
  NTSTATUS Acquire(DrainPinStates, KSSTATE from);
  NTSTATUS Stop(DrainPinStates, KSSTATE from);
  NTSTATUS ChangeFormat(DrainPinStates);
  // Ends a drain's pause of the filter's processing (ACQUIRE and RUN of any of its pins).
  void ResumeFilterProcessing();
  // Gives back the slot this pin holds; no processing pass may be running. `ref` is the filter's count of
  // acquired pins after this pin's Stop.
  void ReleaseHeldSlot(LONG ref);

  // The steps both kinds of pins take (pin_state_steps_impl.h).
  // ACQUIRE from PAUSE: the filter's pacing stops with the last of its streaming pins.
  void StepDownFromPause();
  // ACQUIRE from STOP: the fixed-rate repeat forgets the last run's buffer and the cache its frame; what an earlier
  // Stop kept goes once no pass uses it; then the message-frame buffer, the picture-control source and the canvas.
  // Nothing is kept when it fails. Whether the read index starts over here is the kind of steps' choice. A family
  // that names `RefuseOutput(pin)` is asked first, and a failure it returns ends the ACQUIRE before anything is taken.
  NTSTATUS TakeMessageBuffers();
  NTSTATUS PauseSteps(KSSTATE from);
  // RUN from PAUSE: the cache forgets its frame, the output format is published in the channel's format record, and
  // the stream started.
  void PublishOutputAndStart();
  // Frees the canvas and the message-frame buffer; no pass may be using them.
  void FreeMessageBuffers();
  // STOP's first step: the pin leaves the filter's streaming pins and gives its count back, once per ACQUIRE (the
  // counted flag goes with it, so that a second Stop finds nothing to give). Returns the filter's count of acquired
  // pins after it.
  LONG LeaveStreamingAndGiveBackCount();

  // True while this pin counts in its filter's streaming pins (PAUSE or RUN).
  bool m_bStreaming = false;
};

template <class Family>
inline constexpr KSPIN_DISPATCH kVideoPinDispatch = {
    .Create = CVideoCapturePin<Family>::DispatchCreate,
    .Close = nullptr,
    .Process = nullptr,
    .Reset = nullptr,
    .SetDataFormat = CVideoCapturePin<Family>::DispatchSetFormat,
    .SetDeviceState = CVideoCapturePin<Family>::DispatchSetDeviceState,
};

}  // namespace forms
