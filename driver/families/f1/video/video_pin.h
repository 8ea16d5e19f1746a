// Board family 1's video pin object: the state machine that owns a client slot, format negotiation, and the
// capture and preview pin descriptors.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_object.h"
#include "driver/common/pool_tag.h"
#include "driver/families/f1/device/device.h"
#include "driver/lib/imaging/area_scale.h"
#include "driver/lib/imaging/picture_adjust.h"
#include "driver/families/f1/video/video_filter.h"

#include <ksmedia.h>

class CFrameCanvas;

namespace family1 {

constexpr ULONG kVideoPinCount = 2;  // capture pin, preview pin
constexpr ULONG kWorkFrameSize = 4608000;  // 1920 x 1200 x 2
// The pool tag of a pin's format copy and of its message-frame buffer.
constexpr ULONG kVideoPinBufferTag = PoolTag("Zqvh");
// CVideoCapturePin::m_nOutputFormat values.
constexpr ULONG kOutputRgb = 0;  // RGB24 or RGB32, by biBitCount
constexpr ULONG kOutputYuy2 = 1;
constexpr ULONG kOutputNv12 = 2;
// A compression the pin has no canvas for (refused at ACQUIRE); its rows count 4 bytes a pixel.
constexpr ULONG kOutputOther = 3;

// A 1 ms sleep of the calling thread: the drains' polling step.
void SleepOneMillisecond();

class CCapturePinBase : public PoolObject {
 public:
  CCapturePinBase(PKSPIN pin, Device* device, CVideoCaptureFilter* filter);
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
  CVideoCaptureFilter* m_pFilterContext;
  ULONG m_nDropCount = 0;
  LONGLONG m_nPictureNumber = 0;
  ULONG m_nDropSnapshot = 0;
  LONG m_nFrameMarker = 0;
  KSSTATE m_nState = KSSTATE_STOP;
  UCHAR counted = 0;
  UCHAR decDone = 0;
  LONG VideoInfoIndex = kNoSlot;

 protected:
  // Waits until no processing pass is inside the filter: one that outlived a Stop's drain may still use what that
  // Stop kept (the slot, the canvas, the message-frame buffer, the format copy).
  void AwaitFilterPasses();

 private:
  NTSTATUS ReserveClientSlot();
  void ReleaseClientSlot();
};

class CVideoCapturePin : public CCapturePinBase {
 public:
  CVideoCapturePin(PKSPIN pin, Device* device, CVideoCaptureFilter* filter);
  ~CVideoCapturePin() override;
  NTSTATUS Run(KSSTATE from) override;
  NTSTATUS Pause(KSSTATE from) override;
  NTSTATUS Acquire(KSSTATE from) override;
  NTSTATUS Stop(KSSTATE from) override;
  NTSTATUS Process(PKSPROCESSPIN processPin, ULONG passCount) override;

  static NTSTATUS DispatchCreate(PKSPIN pin, PIRP irp);
  static NTSTATUS DispatchSetFormat(PKSPIN pin, PKSDATAFORMAT oldFormat, PKSMULTIPLE_ITEM oldAttributes,
                                    const KSDATARANGE* dataRange, const KSATTRIBUTE_LIST* attributeRange);
  static NTSTATUS DispatchSetDeviceState(PKSPIN pin, KSSTATE to, KSSTATE from);
  static NTSTATUS IntersectHandler(PVOID context, PIRP irp, PKSP_PIN pin, PKSDATARANGE callerRange,
                                   PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data, PULONG dataSize);
  static void Free(PVOID object);

  PKS_VIDEOINFOHEADER CaptureConnectionFormat();

  imaging::AreaScaleState m_AreaScale{};
  ULONG m_nReadIndex = 0;
  // The capture buffer of the last frame this pin produced since ACQUIRE, or -1: the only buffer a fixed-rate
  // repeat may send again, since it certainly holds a whole frame. ACQUIRE from STOP forgets it: until the run's
  // first frame completes, the slot's buffers hold none of this run (new ones hold fresh pool).
  LONG m_nLastBuffer = -1;
  LONG m_nNoVideoFrames = 0;
  PUCHAR m_pRotateBuffer = nullptr;
  ULONG m_bHwProcAmp = 0;
  ULONG m_nOutputFormat = 0;  // 0 RGB24 or RGB32, 1 YUY2, 2 NV12
  ULONG m_bRgbBottomUp = 0;
  imaging::PictureAdjustment m_Picture{128, 128, 128, 0, 256, 256};
  PUCHAR m_pFrameBuffer = nullptr;
  PKS_VIDEOINFOHEADER m_pVideoInfo = nullptr;
  CFrameCanvas* m_pCanvas = nullptr;
  PUCHAR m_pScaleBuffer = nullptr;
  PUCHAR m_pDecodeBuffer = nullptr;

 private:
  // Frees the canvas and the message-frame buffer; no pass may be using them.
  void FreeMessageBuffers();

  // True while this pin counts in its filter's streaming pins (PAUSE or RUN).
  bool m_bStreaming = false;
};

// For 'NV12': 1 plane, 12 bits per pixel and the planar image size.
void FixNV12VideoInfo(PKS_VIDEOINFOHEADER info);

extern const KSPIN_DESCRIPTOR_EX VideoPinDescriptors[kVideoPinCount];

}  // namespace family1
