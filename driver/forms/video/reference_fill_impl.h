// The reference frame fill: one output frame for a video pin from the first full capture buffer at or after its read
// index, decoded by the board's transport, adjusted, scaled or rotated, and converted. Templates over a family whose
// pins own ReferenceWorkFrames; included only by the family's frame-fill file.
//
// The family names what differs between the boards that take this fill:
//   kCaptureBuffersPerSlot, kCaptureBufferSize  its slot's capture buffers, and their size, which bounds the frame
//                                               geometry the fill accepts (width x height x 2 bytes at most);
//   DecodeYuy2Transport                         the copy of the YUY2 transport (transport 0), field lines doubled;
//   ReferenceNv12(device)                       whether transport 1 comes in the 12-byte group layout;
//   kScalerLimits                               the scaler's area bound and its letterbox switch.
#pragma once

#include "driver/common/shared_word.h"
#include "driver/forms/video/fill_result.h"
#include "driver/forms/video/fill_steps.h"
#include "driver/forms/video/portrait_rotation.h"
#include "driver/forms/video/video_pin.h"
#include "driver/lib/imaging/colour_convert.h"
#include "driver/lib/imaging/picture_adjust.h"
#include "driver/lib/imaging/scaler.h"
#include "driver/lib/imaging/transport_decode.h"

namespace forms {
namespace reference_fill {

inline bool AdjustmentIsIdentity(const imaging::PictureAdjustment& picture) {
  return picture.brightness == 128 && picture.contrast == 128 && picture.saturation == 128;
}

template <class Family>
void Decode(const typename Family::Device* device, const UCHAR* source, PUCHAR destination, LONG width, LONG height,
            bool interlaced, LONG pitch) {
  const ULONG transport = Family::Transport(device);
  if (transport == 1)
    imaging::DecodeTransportMode1(Family::ReferenceNv12(device), source, destination, width, height, interlaced, pitch);
  else if (transport == 2)
    imaging::DecodeTransportMode2(source, destination, width, height, interlaced, pitch);
  else
    Family::DecodeYuy2Transport(source, destination, width, height, interlaced, pitch);
}

// The widths a transport carries: the packed ones whole groups of pixels only; a width they cannot carry would leave
// the output as the decoder found it.
template <class Family>
LONG GroupWidth(const typename Family::Device* device) {
  const ULONG transport = Family::Transport(device);
  if (transport == 1) return Family::ReferenceNv12(device) ? 8 : 16;
  return transport == 2 ? 16 : 1;
}

template <class Family>
void Scale(CVideoCapturePin<Family>* pin, const UCHAR* source, PUCHAR destination, LONG inputWidth, LONG inputHeight,
           LONG width, LONG height, LONG pitch) {
  imaging::VideoScalerYUY2(Family::kScalerLimits, &pin->m_AreaScale, source, destination, inputWidth, inputHeight,
                           width, height, pitch);
}

// Runs the pipeline of the output size from `source`; false when a work frame it needs is missing.
template <class Family>
bool Produce(CVideoCapturePin<Family>* pin, const UCHAR* source, PUCHAR destination, LONG inputWidth,
             LONG inputHeight, bool interlaced, LONG width, LONG height, LONG pitch) {
  const auto* device = pin->m_pDevice;
  const imaging::PictureAdjustment& picture = pin->m_Picture;
  const bool adjust = pin->m_bHwProcAmp == 0 && !AdjustmentIsIdentity(picture);
  const LONG outHeight = height < 0 ? -height : height;
  const bool yuy2Out = pin->m_nOutputFormat == kOutputYuy2;
  auto adjustTight = [&](PUCHAR frame, LONG w, LONG h) {
    if (adjust) imaging::VideoAdjustBuffer(frame, w, h, picture.contrastGain, picture.brightnessOffset, picture.saturationGain);
  };

  if (inputWidth == width && inputHeight == outHeight) {
    if (yuy2Out) {
      Decode<Family>(device, source, destination, inputWidth, inputHeight, interlaced, pitch);
      if (adjust) imaging::VideoAdjustParamsSSE(picture, destination, width, outHeight, pitch);
      return true;
    }
    const ULONG transport = Family::Transport(device);
    PUCHAR work = transport == 0 || transport > 2 ? pin->m_pScaleBuffer : pin->m_pDecodeBuffer;
    if (work == nullptr) return false;
    Decode<Family>(device, source, work, inputWidth, inputHeight, interlaced, 0);
    adjustTight(work, width, outHeight);
    ConvertToOutputFormat(pin, work, destination, width, outHeight, pitch);
    return true;
  }

  const bool rotate = width == kRotatedWidth && outHeight == kRotatedHeight && RotatesToPortrait(inputWidth, inputHeight);
  if (pin->m_pDecodeBuffer == nullptr || ((rotate || !yuy2Out) && pin->m_pScaleBuffer == nullptr) ||
      (rotate && !yuy2Out && pin->m_pRotateBuffer == nullptr))
    return false;
  Decode<Family>(device, source, pin->m_pDecodeBuffer, inputWidth, inputHeight, interlaced, 0);
  adjustTight(pin->m_pDecodeBuffer, inputWidth, inputHeight);
  if (rotate) {
    // Landscape 1920 x 1080 first, then turned a quarter into the 1080 x 1920 output.
    Scale(pin, pin->m_pDecodeBuffer, pin->m_pScaleBuffer, inputWidth, inputHeight, kRotatedHeight, kRotatedWidth, 0);
    if (yuy2Out) {
      imaging::TransposeYUY2(pin->m_pScaleBuffer, destination, kRotatedHeight, kRotatedWidth, pitch);
    } else {
      imaging::TransposeYUY2(pin->m_pScaleBuffer, pin->m_pRotateBuffer, kRotatedHeight, kRotatedWidth, 2 * kRotatedWidth);
      ConvertToOutputFormat(pin, pin->m_pRotateBuffer, destination, kRotatedWidth, kRotatedHeight, pitch);
    }
    return true;
  }
  if (yuy2Out) {
    Scale(pin, pin->m_pDecodeBuffer, destination, inputWidth, inputHeight, width, outHeight, pitch);
    return true;
  }
  Scale(pin, pin->m_pDecodeBuffer, pin->m_pScaleBuffer, inputWidth, inputHeight, width, outHeight, 0);
  ConvertToOutputFormat(pin, pin->m_pScaleBuffer, destination, width, outHeight, pitch);
  return true;
}

// The destination holds `width` x |height| pixels in the pin's output format at `pitch` bytes per row (for NV12 the
// luma pitch, which the chroma plane shares). The frame's geometry is the one recorded with its buffer at delivery;
// one that does not fit the family's capture buffers gives the buffer back and asks for a message frame. Returns
// kFillWritten, kFillNothingNew or kFillMessage.
template <class Family>
LONG FillVideoFrame(CVideoCapturePin<Family>* pin, ULONG channel, PUCHAR destination, LONG width, LONG height,
                    ULONG /*imageSize*/, LONG pitch) {
  auto* device = pin->m_pDevice;
  volatile LONG& noSignal = Family::NoSignal(device, channel);
  if (LoadShared(noSignal)) return kFillMessage;
  TakePictureControls(pin, channel);
  const ULONG slot = static_cast<ULONG>(pin->VideoInfoIndex);
  auto& slots = Family::VideoSlotsOf(device, channel);
  const LONG chosen = ChooseCaptureBuffer(pin, channel, slot);
  const PUCHAR source = chosen >= 0 ? slots.Buffers[slot][chosen] : nullptr;
  if (source == nullptr) return LoadShared(noSignal) ? kFillMessage : kFillNothingNew;
  const ULONG buffer = static_cast<ULONG>(chosen);
  // The geometry the buffer's frame was captured at, recorded with it: the channel's may have moved on since.
  const auto& recorded = slots.States[slot][buffer];
  const LONG inputWidth = static_cast<LONG>(recorded.InputWidth);
  const bool interlaced = recorded.Interlaced != 0;
  const LONG inputHeight = static_cast<LONG>(recorded.InputHeight) * (interlaced ? 2 : 1);

  const bool valid = inputWidth > 0 && inputHeight > 0 && inputWidth % GroupWidth<Family>(device) == 0 &&
                     static_cast<ULONGLONG>(inputWidth) * inputHeight * 2 <= Family::kCaptureBufferSize;
  if (LoadShared(noSignal) || !valid ||
      !Produce(pin, source, destination, inputWidth, inputHeight, interlaced, width, height, pitch)) {
    // A refused frame still frees its ring entry, so the channel does not stall for its other clients.
    GiveBackCaptureBuffer(pin, channel, slot, buffer);
    return kFillMessage;
  }
  GiveBackCaptureBuffer(pin, channel, slot, buffer);
  pin->m_nLastBuffer = static_cast<LONG>(buffer);
  return kFillWritten;
}

}  // namespace reference_fill
}  // namespace forms
