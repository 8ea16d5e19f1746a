// Board family 7's capture pin: YUY2 out only, its format checks (the strict intersection and SetDataFormat), its
// states, which take the filter's client slot and start and stop the filter's stream, and its processing: the frame
// of the filter's slot copied or converted into the application's buffer, the last one repeated at a fixed rate, or a
// message over colour bars.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_object.h"
#include "driver/families/f7/video/video_family.h"
#include "driver/lib/osd/colour_bar_canvas.h"

#include <ksmedia.h>

namespace family7 {

class CVideoCapturePin : public PoolObject {
 public:
  using Canvas = osd::ColourBarCanvas<CFrameCanvasYUY2>;

  CVideoCapturePin(PKSPIN pin, Device* device, CVideoCaptureFilter* filter)
      : m_pKsPin(pin), m_pDevice(device), m_pFilterContext(filter) {}
  ~CVideoCapturePin();

  static NTSTATUS DispatchCreate(PKSPIN pin, PIRP irp);
  static NTSTATUS DispatchSetFormat(PKSPIN pin, PKSDATAFORMAT oldFormat, PKSMULTIPLE_ITEM oldAttributes,
                                    const KSDATARANGE* dataRange, const KSATTRIBUTE_LIST* attributeRange);
  static NTSTATUS DispatchSetDeviceState(PKSPIN pin, KSSTATE to, KSSTATE from);
  static NTSTATUS IntersectHandler(PVOID context, PIRP irp, PKSP_PIN pinInstance, PKSDATARANGE callerRange,
                                   PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data, PULONG dataSize);
  static void Free(PVOID context);

  // One processing pass over the pin's next buffer (frame_processing.cpp); returns 0.
  LONG Process(PKSPROCESSPIN processPin);
  NTSTATUS SetDeviceState(KSSTATE to, KSSTATE from);

  PIKSREFERENCECLOCK m_pClock = nullptr;
  PKSPIN m_pKsPin;
  Device* m_pDevice;
  CVideoCaptureFilter* m_pFilterContext;
  ULONG m_nDropCount = 0;
  ULONGLONG m_nPictureNumber = 0;
  KSSTATE m_nState = KSSTATE_STOP;
  PUCHAR m_pDecodeBuffer = nullptr;  // a 1920 x 1080 YUY2 frame: the 12-bit transport decoded before scaling
  PUCHAR m_pLastFrame = nullptr;     // biSizeImage bytes: the message canvas, and the frame a fixed rate repeats
  ULONG m_nLastFrameBytes = 0;       // bytes of the frame kept in m_pLastFrame; 0 for none
  PKS_VIDEOINFOHEADER m_pVideoInfo = nullptr;  // the connection format's, owned by the pin's bag
  Canvas* m_pCanvas = nullptr;

 private:
  PKS_VIDEOINFOHEADER CaptureConnectionFormat();
  NTSTATUS Acquire(KSSTATE from);
  NTSTATUS Pause(KSSTATE from);
  NTSTATUS Run(KSSTATE from);
  NTSTATUS Stop();
  void FreeFrameBuffers();

  // frame_processing.cpp
  LONG FillVideoFrame(ULONG channel, PUCHAR destination, LONG width, LONG height);
  void DrawMessageFrame(LONG width, LONG height);
};

// The pin descriptor's dispatch and its pin's processing results.
extern const KSPIN_DISPATCH VideoPinDispatch;
constexpr LONG kFillWritten = 0;
constexpr LONG kFillNothingNew = -1;
constexpr LONG kFillMessage = -2;

}  // namespace family7
