// The snapshot frame fill: one output frame for a video pin from the capture buffer at its read index, copied (field
// lines doubled) into the destination or into the pin's scalerSnapshot, adjusted, then scaled through yuv2Snapshot
// or straight into RGB (or NV12), and converted. YUY2 transport only: no decoding, no rotation. The production steps
// (snapshot_fill::Produce) take the writing of the input frame as a parameter, so that a fill whose frames arrive in
// parts or packed writes its own. Templates over a family whose pins own SnapshotFrames; included only by the
// family's frame-fill file.
#pragma once

#include "driver/common/shared_word.h"
#include "driver/forms/video/fill_result.h"
#include "driver/forms/video/fill_steps.h"
#include "driver/forms/video/output_geometry.h"
#include "driver/forms/video/video_pin.h"
#include "driver/lib/imaging/colour_convert.h"
#include "driver/lib/imaging/line_double_copy.h"
#include "driver/lib/imaging/picture_adjust.h"
#include "driver/lib/imaging/scale_nearest_nv12.h"
#include "driver/lib/imaging/scale_nearest_rgb.h"
#include "driver/lib/imaging/scaler.h"

namespace forms {

// Copies a captured frame of `width` x `height` (the frame height: twice the field's lines when `interlaced`)
// into `destination` at `pitch` (0 or less: tight), each field line written twice and an odd last row left alone.
// kFillWritten, or kFillMessage for missing frames, an empty size or a pitch below the row.
template <class Family>
LONG MemCopyFrame(CVideoCapturePin<Family>*, ULONG, PUCHAR destination, LONG width, LONG height, bool interlaced,
                  const UCHAR* source, LONG pitch) {
  if (!imaging::CopyFrameLineDoubled(source, destination, width, height, interlaced, pitch)) {
    DbgPrint("[ZR][ERR] MemCopyFrame invalid dest=%p src=%p w=%d h=%d interlace=%d dstPitch=%d\n", destination, source,
             width, height, interlaced ? 1 : 0, pitch);
    return kFillMessage;
  }
  return kFillWritten;
}

// The nearest-macropixel scaler into the pin's RGB format (its bit count and row order); true when the frame was
// written.
template <class Family>
bool VideoScalerYUY2ToRGB(CVideoCapturePin<Family>* pin, const UCHAR* source, PUCHAR destination, LONG inputWidth,
                          LONG inputHeight, LONG outputWidth, LONG outputHeight, LONG pitch) {
  if (source == nullptr || destination == nullptr || pin->m_pVideoInfo == nullptr) return false;
  const LONG bitCount = pin->m_pVideoInfo->bmiHeader.biBitCount;
  if (bitCount != 24 && bitCount != 32) return false;
  if (inputWidth < 2 || inputHeight < 1 || outputWidth < 2 || outputHeight < 1 || outputWidth > 0x1FFFFFFF) {
    DbgPrint("[ZR][ERR] VideoScalerYUY2ToRGB invalid size in=%dx%d out=%dx%d\n", inputWidth, inputHeight, outputWidth,
             outputHeight);
    return false;
  }
  if (inputWidth % 2 != 0 || outputWidth % 2 != 0) {
    DbgPrint("[ZR][ERR] VideoScalerYUY2ToRGB odd width in=%d out=%d\n", inputWidth, outputWidth);
    return false;
  }
  const LONG needed = (outputWidth * (bitCount / 8) + 3) & ~3;
  if (pitch <= 0) pitch = needed;
  if (pitch < needed) {
    DbgPrint("[ZR][ERR] VideoScalerYUY2ToRGB dstPitch too small pitch=%d need=%d out=%dx%d\n", pitch, needed,
             outputWidth, outputHeight);
    return false;
  }
  return imaging::VideoScaleYUY2ToRgbNearest(bitCount, pin->m_bRgbBottomUp != 0, source, destination, inputWidth,
                                             inputHeight, outputWidth, outputHeight, pitch);
}

// The nearest-macropixel scaler straight into NV12 (both planes at `pitch`, 0 or less: the output width); true when
// the frame was written.
template <class Family>
bool VideoScalerYUY2ToNV12(CVideoCapturePin<Family>*, const UCHAR* source, PUCHAR destination, LONG inputWidth,
                           LONG inputHeight, LONG outputWidth, LONG outputHeight, LONG pitch) {
  if (source == nullptr || destination == nullptr) return false;
  if (inputWidth < 2 || inputHeight < 1 || outputWidth < 2 || outputHeight < 1) {
    DbgPrint("[ZR][ERR] VideoScalerYUY2ToNV12 invalid size in=%dx%d out=%dx%d\n", inputWidth, inputHeight, outputWidth,
             outputHeight);
    return false;
  }
  if (inputWidth % 2 != 0 || outputWidth % 2 != 0 || outputHeight % 2 != 0) {
    DbgPrint("[ZR][ERR] VideoScalerYUY2ToNV12 odd size in=%dx%d out=%dx%d\n", inputWidth, inputHeight, outputWidth,
             outputHeight);
    return false;
  }
  if (pitch <= 0) pitch = outputWidth;
  if (pitch < outputWidth) {
    DbgPrint("[ZR][ERR] VideoScalerYUY2ToNV12 dstPitch too small pitch=%d need=%d out=%dx%d\n", pitch, outputWidth,
             outputWidth, outputHeight);
    return false;
  }
  return imaging::VideoScaleYUY2ToNv12Nearest(source, destination, inputWidth, inputHeight, outputWidth, outputHeight,
                                              pitch);
}

// The pin's software picture adjustment of a YUY2 frame at `pitch` (0 or less, or 2 x width: tight).
template <class Family>
void VideoAdjustParamsSSE(CVideoCapturePin<Family>* pin, PUCHAR frame, LONG width, LONG height, LONG pitch) {
  if (frame == nullptr || width <= 0 || height <= 0) {
    DbgPrint("[ZR][ERR] VideoAdjustParamsSSE invalid buffer=%p w=%d h=%d dstPitch=%d\n", frame, width, height, pitch);
    return;
  }
  imaging::VideoAdjustParamsSSE(pin->m_Picture, frame, width, height, pitch);
}

namespace snapshot_fill {

// How an NV12 output of another size than the input is made: scaled as YUY2 into yuv2Snapshot and converted, or by
// the rule of the RGB outputs (a reduction of even widths through yuv2Snapshot, anything else picked straight into
// NV12 by VideoScalerYUY2ToNV12).
enum class Nv12Resize { ScaleThenConvert, AsRgb };

// The output frame from the input frame (inputWidth x inputHeight, the frame height) that `writeInput(to, toPitch)`
// writes as YUY2 into `to` at `toPitch` (0: tight), true when it did; false when the frame cannot be made, nothing
// then promised of the destination. A work frame a path needs and the pin lacks refuses the frame.
template <class Family, class WriteInput>
bool Produce(CVideoCapturePin<Family>* pin, WriteInput&& writeInput, LONG inputWidth, LONG inputHeight,
             PUCHAR destination, LONG width, LONG height, LONG pitch, Nv12Resize nv12Resize) {
  using Pin = CVideoCapturePin<Family>;
  constexpr ULONGLONG kSnapshotBytes = Pin::kSnapshotBytes;
  const bool adjust = pin->m_bHwProcAmp == 0;
  const ULONG format = pin->m_nOutputFormat;
  PUCHAR scaled = pin->scalerSnapshot;
  PUCHAR resized = pin->yuv2Snapshot;

  if (inputWidth == width && inputHeight == height) {
    if (format == kOutputYuy2) {
      if (!writeInput(destination, pitch)) return false;
      if (adjust) VideoAdjustParamsSSE(pin, destination, width, height, pitch);
      return true;
    }
    if (!writeInput(scaled, 0)) return false;
    if (adjust) VideoAdjustParamsSSE(pin, scaled, width, height, 0);
    ConvertToOutputFormat(pin, scaled, destination, width, height, pitch);
    return true;
  }

  if (scaled == nullptr) return false;
  if (!writeInput(scaled, 0)) return false;
  if (adjust) VideoAdjustParamsSSE(pin, scaled, inputWidth, inputHeight, 0);
  const bool outputFitsSnapshot = 2ull * static_cast<ULONGLONG>(width) * static_cast<ULONGLONG>(height) <= kSnapshotBytes;
  if (format == kOutputYuy2) {
    imaging::VideoScalerYUY2(Family::kScalerLimits, &pin->m_AreaScale, scaled, destination, inputWidth, inputHeight,
                             width, height, pitch);
    return true;
  }
  if (format == kOutputNv12 && nv12Resize == Nv12Resize::ScaleThenConvert) {
    if (!outputFitsSnapshot) return false;
    imaging::VideoScalerYUY2(Family::kScalerLimits, &pin->m_AreaScale, scaled, resized, inputWidth, inputHeight, width,
                             height, 0);
    ConvertToOutputFormat(pin, resized, destination, width, height, pitch);
    return true;
  }
  // RGB, and NV12 by the same rule: a reduction of even widths goes through the scaled YUY2 frame; anything else is
  // picked straight into the output format.
  if (resized != nullptr && resized != scaled && inputWidth % 2 == 0 && width % 2 == 0 && outputFitsSnapshot &&
      (width < inputWidth || height < inputHeight)) {
    imaging::VideoScalerYUY2(Family::kScalerLimits, &pin->m_AreaScale, scaled, resized, inputWidth, inputHeight, width,
                             height, 0);
    ConvertToOutputFormat(pin, resized, destination, width, height, pitch);
    return true;
  }
  if (format == kOutputNv12) {
    return VideoScalerYUY2ToNV12(pin, scaled, destination, inputWidth, inputHeight, width, height, pitch);
  }
  return VideoScalerYUY2ToRGB(pin, scaled, destination, inputWidth, inputHeight, width, height, pitch);
}

}  // namespace snapshot_fill

// The destination holds `width` x `height` pixels in the pin's output format at `pitch` bytes per row (for NV12 the
// luma pitch, which the chroma plane shares); RGB rows come in the pin's row order. Only the capture buffer at the
// pin's read index is examined; at a fixed frame rate with nothing new there, the buffer before it is sent again if
// it holds this run's last frame. The frame's geometry is the one recorded with its buffer at delivery. Returns
// kFillWritten, kFillNothingNew or kFillMessage.
template <class Family>
LONG FillVideoFrame(CVideoCapturePin<Family>* pin, ULONG channel, PUCHAR destination, LONG width, LONG height,
                    ULONG imageSize, LONG pitch) {
  constexpr ULONG kBuffers = Family::kCaptureBuffersPerSlot;
  if (destination == nullptr || width <= 0 || height <= 0 || static_cast<LONG>(imageSize) <= 0) {
    DbgPrint("[ZR][ERR] FillVideoFrame invalid dest=%p out=%dx%d len=%d dstPitch=%d\n", destination, width, height,
             static_cast<LONG>(imageSize), pitch);
    return kFillMessage;
  }
  const ULONG format = pin->m_nOutputFormat;
  if ((format == kOutputRgb || format == kOutputNv12) && pin->scalerSnapshot == nullptr) {
    DbgPrint("[ZR][ERR] FillVideoFrame NULL scalerSnapshot mode=%d\n", format);
    return kFillMessage;
  }
  if (format == kOutputNv12 && pin->yuv2Snapshot == nullptr) {
    DbgPrint("[ZR][ERR] FillVideoFrame NULL yuv2Snapshot\n");
    return kFillMessage;
  }
  auto* device = pin->m_pDevice;
  TakePictureControls(pin, channel);
  const bool noSignal = LoadShared(Family::NoSignal(device, channel)) != 0;
  const ULONG slot = static_cast<ULONG>(pin->VideoInfoIndex);
  auto& slots = Family::VideoSlotsOf(device, channel);
  const ULONG readIndex = pin->m_nReadIndex;
  LONG chosen = -1;
  if (LoadShared(slots.States[slot][readIndex].Full)) {
    chosen = static_cast<LONG>(readIndex);
  } else if (pin->m_pFilterContext->m_bTimerMode) {
    // The frame before is sent again only when this run produced it: a buffer never filled in this run is not.
    const LONG previous = static_cast<LONG>(readIndex == 0 ? kBuffers - 1 : readIndex - 1);
    if (previous == pin->m_nLastBuffer) chosen = previous;
  }
  const UCHAR* source = chosen >= 0 ? slots.Buffers[slot][chosen] : nullptr;
  if (source == nullptr) return noSignal ? kFillMessage : kFillNothingNew;
  const ULONG buffer = static_cast<ULONG>(chosen);
  if (noSignal) {
    GiveBackCaptureBuffer(pin, channel, static_cast<ULONG>(pin->VideoInfoIndex), buffer);
    return kFillMessage;
  }
  if (Family::Transport(device) == 1) return kFillMessage;  // not decoded: the buffer stays as it is

  const auto& recorded = slots.States[slot][buffer];
  const bool interlaced = recorded.Interlaced != 0;
  const ULONGLONG inputWidth = recorded.InputWidth;
  const ULONGLONG inputHeight = static_cast<ULONGLONG>(recorded.InputHeight) * (interlaced ? 2 : 1);
  const bool valid = inputWidth > 0 && inputHeight > 0 &&
                     2 * inputWidth * inputHeight <= CVideoCapturePin<Family>::kSnapshotBytes;
  // A refused frame still frees its buffer, so that the channel's delivery does not stall on it for its other
  // clients.
  auto copy = [&](PUCHAR to, LONG toPitch) {
    return MemCopyFrame(pin, channel, to, static_cast<LONG>(inputWidth), static_cast<LONG>(inputHeight), interlaced,
                        source, toPitch) == kFillWritten;
  };
  const bool written = valid && snapshot_fill::Produce(pin, copy, static_cast<LONG>(inputWidth),
                                                       static_cast<LONG>(inputHeight), destination, width, height,
                                                       pitch, snapshot_fill::Nv12Resize::ScaleThenConvert);
  GiveBackCaptureBuffer(pin, channel, static_cast<ULONG>(pin->VideoInfoIndex), buffer);
  if (!written) return kFillMessage;
  pin->m_nLastBuffer = chosen;
  return kFillWritten;
}

}  // namespace forms
