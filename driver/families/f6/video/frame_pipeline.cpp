// Board family 6's frame pipeline: stage 1 renders the captured frame as a YUY2 frame of the output size (decode or
// de-interlace, scale or turn to portrait, then adjust), stage 2 converts it into the application's buffer.
#include "driver/families/f6/video/frame_pipeline.h"

#include "driver/common/ks_guids.h"
#include "driver/common/shared_word.h"
#include "driver/forms/video/fill_result.h"
#include "driver/forms/video/fill_steps.h"
#include "driver/forms/video/output_geometry.h"
#include "driver/forms/video/portrait_rotation.h"
#include "driver/lib/imaging/colour_convert.h"
#include "driver/lib/imaging/picture_adjust.h"
#include "driver/lib/imaging/scaler.h"
#include "driver/lib/imaging/transport_decode.h"
#include "driver/lib/imaging/yuy2_pad_copy.h"

namespace family6 {
namespace {

using Pin = forms::CVideoCapturePin<VideoFamily>;
using forms::kFillMessage;
using forms::kFillNothingNew;
using forms::kFillWritten;

constexpr ULONG kRgbCompression = 0;  // KS_BI_RGB
// The packed transports carry whole 16-pixel groups.
constexpr LONG kPackedGroupWidth = 16;

// A captured frame as the board delivered it: `height` is the whole frame's (twice the field's line count when
// interlaced).
struct CapturedFrame {
  const UCHAR* bytes;
  LONG width;
  LONG height;
  bool interlaced;
  ULONG transport;  // 1 and 2 packed 4:2:0, anything else YUY2

  bool Packed() const { return transport == 1 || transport == 2; }
  // The bytes a packed transport takes for the frame: 12 bits a pixel in transport 1 and 10 in transport 2, over the
  // lines the board sent (one field's when interlaced).
  ULONG PackedBytes() const {
    const ULONGLONG pixels = static_cast<ULONGLONG>(width) * (interlaced ? height / 2 : height);
    return static_cast<ULONG>(transport == 1 ? pixels * 12 / 8 : pixels * 5 / 4);
  }
};

// What turns the decoded input into the output: nothing (same size), a transpose (a portrait output of the input's
// swapped size), a scale to the landscape 1920 x 1080 and a transpose (the inputs that rotate to the portrait
// 1080 x 1920), or a scale.
enum class Route { kDirect, kTranspose, kScaleAndTranspose, kScale };

Route RouteOf(const CapturedFrame& in, LONG width, LONG height) {
  // Sizes compare by their dimensions: a frame of the same byte count in another shape still needs the scaler.
  if (width == in.width && height == in.height) return Route::kDirect;
  if (width == in.height && height == in.width) return Route::kTranspose;
  if (width == forms::kRotatedWidth && height == forms::kRotatedHeight && forms::RotatesToPortrait(in.width, in.height))
    return Route::kScaleAndTranspose;
  return Route::kScale;
}

// Whether the pin has every work frame the route writes through.
bool HasWorkFrames(const Pin* pin, const CapturedFrame& in, Route route) {
  if (in.Packed() && pin->m_pTransportCopy == nullptr) return false;
  switch (route) {
    case Route::kDirect: return true;
    case Route::kTranspose: return pin->m_pRotateSource != nullptr;
    case Route::kScaleAndTranspose: return pin->m_pDecodeBuffer != nullptr && pin->m_pRotateSource != nullptr;
    case Route::kScale: return pin->m_pDecodeBuffer != nullptr;
  }
  return false;
}

// A geometry the work frames hold and, in a packed transport, one of whole groups; anything else is refused before
// a byte is decoded.
bool Renderable(const CapturedFrame& in) {
  return in.width > 0 && in.height > 0 && (!in.Packed() || in.width % kPackedGroupWidth == 0) &&
         static_cast<ULONGLONG>(in.width) * in.height * 2 <= PipelineFrames::kFrameBytes;
}

// The captured frame as a tight YUY2 frame of its own size in `target`. The packed transports are first copied into
// the pin's transport frame, so that the decoders read cached memory rather than the capture buffer.
void Decode(Pin* pin, const CapturedFrame& in, PUCHAR target) {
  if (!in.Packed()) {
    imaging::SetDeInterlaceRepeatTail(in.bytes, target, in.width, in.height, in.interlaced);
    return;
  }
  RtlCopyMemory(pin->m_pTransportCopy, in.bytes, in.PackedBytes());
  if (in.transport == 1)
    imaging::DecodeTransportMode1RepeatTail(pin->m_pTransportCopy, target, in.width, in.height, in.interlaced);
  else
    imaging::DecodeTransportMode2(pin->m_pTransportCopy, target, in.width, in.height, in.interlaced, 0);
}

void Scale(Pin* pin, const UCHAR* source, PUCHAR destination, LONG inputWidth, LONG inputHeight, LONG width,
           LONG height) {
  imaging::VideoScalerYUY2(VideoFamily::kScalerLimits, &pin->m_AreaScale, source, destination, inputWidth, inputHeight,
                           width, height, 0);
}

// The route's steps into the tight width x height `destination`, then the picture controls over the whole output
// (nothing is done while all three are 128).
void Render(Pin* pin, const CapturedFrame& in, Route route, PUCHAR destination, LONG width, LONG height) {
  switch (route) {
    case Route::kDirect:
      Decode(pin, in, destination);
      break;
    case Route::kTranspose:
      Decode(pin, in, pin->m_pRotateSource);
      imaging::TransposeYUY2(pin->m_pRotateSource, destination, in.width, in.height, 0);
      break;
    case Route::kScaleAndTranspose:
      // The landscape 1920 x 1080 frame first, then turned a quarter into the portrait output.
      Decode(pin, in, pin->m_pDecodeBuffer);
      Scale(pin, pin->m_pDecodeBuffer, pin->m_pRotateSource, in.width, in.height, forms::kRotatedHeight,
            forms::kRotatedWidth);
      imaging::TransposeYUY2(pin->m_pRotateSource, destination, forms::kRotatedHeight, forms::kRotatedWidth, 0);
      break;
    case Route::kScale:
      Decode(pin, in, pin->m_pDecodeBuffer);
      Scale(pin, pin->m_pDecodeBuffer, destination, in.width, in.height, width, height);
      break;
  }
  imaging::VideoAdjustParamsSSE(pin->m_Picture, destination, width, height, 0);
}

}  // namespace

LONG RenderFrameYUY2(Pin* pin, ULONG channel, LONG width, LONG height) {
  auto* device = pin->m_pDevice;
  forms::TakePictureControls(pin, channel);
  const ULONG slot = static_cast<ULONG>(pin->VideoInfoIndex);
  auto& slots = VideoFamily::VideoSlotsOf(device, channel);
  volatile LONG& noSignal = VideoFamily::NoSignal(device, channel);
  const LONG chosen = forms::FirstFullCaptureBuffer(pin, channel, slot);
  const PUCHAR source = chosen >= 0 ? slots.Buffers[slot][chosen] : nullptr;
  if (source == nullptr) {
    if (LoadShared(noSignal)) return kFillMessage;
    // The last frame goes out again from the work frame, not from its capture buffer: that buffer went back to the
    // capture side, which may be writing the next frame, of another input even, into it.
    return pin->m_pFilterContext->m_bTimerMode && pin->m_nLastBuffer >= 0 ? kFillWritten : kFillNothingNew;
  }
  const ULONG buffer = static_cast<ULONG>(chosen);

  // The geometry the buffer's frame was captured at, recorded with it: the channel's may have moved on since.
  const FrameBufferState& recorded = slots.States[slot][buffer];
  const bool interlaced = recorded.Interlaced != 0;
  const CapturedFrame in{source, static_cast<LONG>(recorded.InputWidth),
                         static_cast<LONG>(recorded.InputHeight) * (interlaced ? 2 : 1), interlaced,
                         VideoFamily::Transport(device)};
  const Route route = RouteOf(in, width, height);
  const bool render = !LoadShared(noSignal) && Renderable(in) && HasWorkFrames(pin, in, route);
  if (render) Render(pin, in, route, pin->m_pYuy2Frame, width, height);
  // Rendered or refused, the entry goes back, so that the channel does not stall for its other clients.
  forms::GiveBackCaptureBuffer(pin, channel, slot, buffer);
  if (!render) return kFillMessage;
  pin->m_nLastBuffer = static_cast<LONG>(buffer);
  return kFillWritten;
}

LONG FillVideoFrame(Pin* pin, ULONG channel, PUCHAR destination, LONG width, LONG height, ULONG /*imageSize*/,
                    LONG pitch) {
  if (destination == nullptr || pin->m_pYuy2Frame == nullptr || width <= 0 || height <= 0 || width % 2 != 0 ||
      static_cast<ULONGLONG>(width) * static_cast<ULONGLONG>(height) * 2 > PipelineFrames::kFrameBytes)
    return kFillNothingNew;
  const LONG rendered = RenderFrameYUY2(pin, channel, width, height);
  if (rendered != kFillWritten) return rendered;
  if (pin->m_nOutputFormat == forms::kOutputRgb || pin->m_nOutputFormat == forms::kOutputNv12)
    forms::ConvertToOutputFormat(pin, pin->m_pYuy2Frame, destination, width, height, pitch);
  else
    imaging::CopyYuy2RowsPadded(pin->m_pYuy2Frame, destination, width, height, pitch);
  return kFillWritten;
}

NTSTATUS RefuseOutput(const Pin* pin) {
  const KS_BITMAPINFOHEADER& bmi = pin->m_pVideoInfo->bmiHeader;
  const LONGLONG width = bmi.biWidth;
  const LONGLONG height = bmi.biHeight < 0 ? -static_cast<LONGLONG>(bmi.biHeight) : bmi.biHeight;
  if (pin->m_pYuy2Frame == nullptr || width <= 0 || height == 0 || width % 2 != 0 ||
      width * height * 2 > PipelineFrames::kFrameBytes)
    return STATUS_INSUFFICIENT_RESOURCES;
  if (bmi.biCompression == kRgbCompression && bmi.biBitCount != 24 && bmi.biBitCount != 32)
    return STATUS_INVALID_PARAMETER;
  if (bmi.biCompression == ks_guids::kFourccNv12 && height % 2 != 0) return STATUS_INVALID_PARAMETER;
  return STATUS_SUCCESS;
}

}  // namespace family6
