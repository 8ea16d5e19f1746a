// The frame fill of board family 1: from the pin's client slot to the application's buffer in the output format.
#include "driver/families/f1/video/frame_fill.h"

#include "driver/common/shared_word.h"
#include "driver/lib/imaging/colour_convert.h"
#include "driver/lib/imaging/scaler.h"
#include "driver/lib/imaging/transport_decode.h"
#include "driver/families/f1/video/video_pin.h"

namespace family1 {
namespace {

constexpr LONG kRotatedWidth = 1080;
constexpr LONG kRotatedHeight = 1920;

// Inputs that a portrait 1080 x 1920 output takes by rotating a landscape frame.
bool RotatesToPortrait(LONG inputWidth, LONG inputHeight) {
  return (inputWidth == 1280 && inputHeight == 720) || (inputWidth == 960 && inputHeight == 540) ||
         (inputWidth == 3840 && inputHeight == 2160) || (inputWidth == 2560 && inputHeight == 1440);
}

void Decode(const Device* device, const UCHAR* source, PUCHAR destination, LONG width, LONG height, bool interlaced,
            LONG pitch) {
  if (device->m_nTransport == 1)
    imaging::DecodeTransportMode1(device->m_bReferenceNv12 != 0, source, destination, width, height, interlaced, pitch);
  else if (device->m_nTransport == 2)
    imaging::DecodeTransportMode2(source, destination, width, height, interlaced, pitch);
  else
    imaging::SetDeInterlace(source, destination, width, height, interlaced, pitch);
}

bool AdjustmentIsIdentity(const imaging::PictureAdjustment& picture) {
  return picture.brightness == 128 && picture.contrast == 128 && picture.saturation == 128;
}

// The tight YUY2 frame `source` in the pin's NV12 or RGB output format.
void Convert(const CVideoCapturePin* pin, const UCHAR* source, PUCHAR destination, LONG width, LONG height, LONG pitch) {
  if (pin->m_nOutputFormat == kOutputNv12)
    imaging::VideoConvertYUY2ToNV12(source, destination, width, height, pitch);
  else
    imaging::VideoConvertYUY2ToRGB(pin->m_pVideoInfo->bmiHeader.biBitCount, pin->m_bRgbBottomUp != 0, source,
                                   destination, width, height, pitch);
}

// Gives capture buffer `buffer` back to the capture side; the reader moves on to the one after it.
void GiveBack(CVideoCapturePin* pin, ULONG channel, ULONG slot, ULONG buffer) {
  pin->m_nReadIndex = buffer + 1 >= kCaptureBuffersPerSlot ? 0 : buffer + 1;
  Device* device = pin->m_pDevice;
  KLOCK_QUEUE_HANDLE lock;
  KeAcquireInStackQueuedSpinLock(&device->m_VideoSlotLock[channel][slot], &lock);
  device->m_VideoSlots[channel].States[slot][buffer].Full = 0;
  KeReleaseInStackQueuedSpinLock(&lock);
}

// Runs the pipeline of the output size from `source`; false when a work frame it needs is missing.
bool Produce(CVideoCapturePin* pin, const UCHAR* source, PUCHAR destination, LONG inputWidth, LONG inputHeight,
             bool interlaced, LONG width, LONG height, LONG pitch) {
  const Device* device = pin->m_pDevice;
  const imaging::PictureAdjustment& picture = pin->m_Picture;
  const bool adjust = pin->m_bHwProcAmp == 0 && !AdjustmentIsIdentity(picture);
  const LONG outHeight = height < 0 ? -height : height;
  const bool yuy2Out = pin->m_nOutputFormat == kOutputYuy2;
  auto adjustTight = [&](PUCHAR frame, LONG w, LONG h) {
    if (adjust) imaging::VideoAdjustBuffer(frame, w, h, picture.contrastGain, picture.brightnessOffset, picture.saturationGain);
  };

  if (inputWidth == width && inputHeight == outHeight) {
    if (yuy2Out) {
      Decode(device, source, destination, inputWidth, inputHeight, interlaced, pitch);
      if (adjust) imaging::VideoAdjustParamsSSE(picture, destination, width, outHeight, pitch);
      return true;
    }
    PUCHAR work = device->m_nTransport == 0 || device->m_nTransport > 2 ? pin->m_pScaleBuffer : pin->m_pDecodeBuffer;
    if (work == nullptr) return false;
    Decode(device, source, work, inputWidth, inputHeight, interlaced, 0);
    adjustTight(work, width, outHeight);
    Convert(pin, work, destination, width, outHeight, pitch);
    return true;
  }

  const bool rotate = width == kRotatedWidth && outHeight == kRotatedHeight && RotatesToPortrait(inputWidth, inputHeight);
  if (pin->m_pDecodeBuffer == nullptr || ((rotate || !yuy2Out) && pin->m_pScaleBuffer == nullptr) ||
      (rotate && !yuy2Out && pin->m_pRotateBuffer == nullptr))
    return false;
  Decode(device, source, pin->m_pDecodeBuffer, inputWidth, inputHeight, interlaced, 0);
  adjustTight(pin->m_pDecodeBuffer, inputWidth, inputHeight);
  if (rotate) {
    // Landscape 1920 x 1080 first, then turned a quarter into the 1080 x 1920 output.
    imaging::VideoScalerYUY2(&pin->m_AreaScale, pin->m_pDecodeBuffer, pin->m_pScaleBuffer, inputWidth, inputHeight,
                             kRotatedHeight, kRotatedWidth, 0);
    if (yuy2Out) {
      imaging::TransposeYUY2(pin->m_pScaleBuffer, destination, kRotatedHeight, kRotatedWidth, pitch);
    } else {
      imaging::TransposeYUY2(pin->m_pScaleBuffer, pin->m_pRotateBuffer, kRotatedHeight, kRotatedWidth, 2 * kRotatedWidth);
      Convert(pin, pin->m_pRotateBuffer, destination, kRotatedWidth, kRotatedHeight, pitch);
    }
    return true;
  }
  if (yuy2Out) {
    imaging::VideoScalerYUY2(&pin->m_AreaScale, pin->m_pDecodeBuffer, destination, inputWidth, inputHeight, width,
                             outHeight, pitch);
    return true;
  }
  imaging::VideoScalerYUY2(&pin->m_AreaScale, pin->m_pDecodeBuffer, pin->m_pScaleBuffer, inputWidth, inputHeight,
                           width, outHeight, 0);
  Convert(pin, pin->m_pScaleBuffer, destination, width, outHeight, pitch);
  return true;
}

}  // namespace

LONG FillVideoFrame(CVideoCapturePin* pin, ULONG channel, PUCHAR destination, LONG width, LONG height,
                    ULONG imageSize, LONG pitch) {
  Device* device = pin->m_pDevice;
  if (LoadShared(device->m_bNoSignal[channel])) return kFillMessage;
  if (pin->m_bHwProcAmp == 0)
    pin->m_Picture = imaging::MakePictureAdjustment(static_cast<uint32_t>(LoadShared(device->m_nBrightness[channel])),
                                                    static_cast<uint32_t>(LoadShared(device->m_nContrast[channel])),
                                                    static_cast<uint32_t>(LoadShared(device->m_nSaturation[channel])));
  const ULONG slot = static_cast<ULONG>(pin->VideoInfoIndex);
  VideoSlots& slots = device->m_VideoSlots[channel];
  LONG chosen = -1;
  for (ULONG i = pin->m_nReadIndex; i < kCaptureBuffersPerSlot && chosen < 0; ++i)
    if (LoadShared(slots.States[slot][i].Full)) chosen = static_cast<LONG>(i);
  // At a fixed rate the last frame is sent again when no new one arrived; a buffer that never received a frame
  // is never sent.
  if (chosen < 0 && pin->m_pFilterContext->m_bTimerMode) chosen = pin->m_nLastBuffer;
  const PUCHAR source = chosen >= 0 ? slots.Buffers[slot][chosen] : nullptr;
  if (source == nullptr) return LoadShared(device->m_bNoSignal[channel]) ? kFillMessage : kFillNothingNew;
  const ULONG buffer = static_cast<ULONG>(chosen);
  // The geometry the buffer's frame was captured at, recorded with it: the channel's may have moved on since.
  const FrameBufferState& recorded = slots.States[slot][buffer];
  const LONG inputWidth = static_cast<LONG>(recorded.InputWidth);
  const bool interlaced = recorded.Interlaced != 0;
  const LONG inputHeight = static_cast<LONG>(recorded.InputHeight) * (interlaced ? 2 : 1);

  // The packed transports carry whole groups of pixels only; a width they cannot carry would leave the output
  // as the decoder found it.
  const LONG groupWidth = device->m_nTransport == 1 ? (device->m_bReferenceNv12 ? 8 : 16)
                          : device->m_nTransport == 2 ? 16
                                                      : 1;
  const bool valid = inputWidth > 0 && inputHeight > 0 && inputWidth % groupWidth == 0 &&
                     static_cast<ULONGLONG>(inputWidth) * inputHeight * 2 <= kCaptureBufferSize;
  if (LoadShared(device->m_bNoSignal[channel]) || !valid ||
      !Produce(pin, source, destination, inputWidth, inputHeight, interlaced, width, height, pitch)) {
    // A refused frame still frees its ring entry, so the channel does not stall for its other clients.
    GiveBack(pin, channel, slot, buffer);
    return kFillMessage;
  }
  GiveBack(pin, channel, slot, buffer);
  pin->m_nLastBuffer = static_cast<LONG>(buffer);
  return kFillWritten;
}

}  // namespace family1
