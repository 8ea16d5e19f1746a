// The video pin's processing: one application buffer per pass, filled by the family's frame fill or with a
// message frame, and its stream header stamped. Included only by a family's instantiation file.
#pragma once

#include "driver/common/ks_guids.h"
#include "driver/common/shared_word.h"
#include "driver/forms/video/fill_result.h"
#include "driver/forms/video/output_geometry.h"
#include "driver/forms/video/video_pin.h"
#include "driver/lib/osd/message_frame.h"
#include "driver/lib/osd/osd_copy.h"

namespace forms {
namespace pin_process {

// Each pass settles one application buffer: it is measured first, then filled by the family's
// frame fill or, when that asks for it or HDCP is set, with a message frame, and last its stream
// header is stamped. The layout worked out from the buffer's size goes to both filling paths, so
// they agree on pitch and bytes used. Both also share the pin's work buffer, which holds either
// the last frame kept for sending again or a message frame, so drawing a message must forget the
// kept frame. The header copies BytesUsed, and so has to be stamped after the filling.
constexpr ULONG kTimeAndDurationValid = KSSTREAM_HEADER_OPTIONSF_TIMEVALID | KSSTREAM_HEADER_OPTIONSF_DURATIONVALID;
static_assert(kTimeAndDurationValid == 0x110, "the flags a time-stamped capture frame carries");

// An RGB depth other than 24 counts as RGB32, and a format that is neither RGB nor NV12 is treated
// as YUY2.
inline osd::OsdFormat MessageKind(ULONG outputFormat, const KS_BITMAPINFOHEADER& bmi) {
  if (outputFormat == kOutputRgb) return bmi.biBitCount == 24 ? osd::OsdFormat::Rgb24 : osd::OsdFormat::Rgb32;
  return outputFormat == kOutputNv12 ? osd::OsdFormat::Nv12 : osd::OsdFormat::Yuy2;
}

// Whether the pin's work buffer can hold the message frame of its format.
template <class Pin>
bool MessageDrawable(const Pin* pin, LONG width, ULONG height, ULONG rowBytes) {
  const KS_BITMAPINFOHEADER& bmi = pin->m_pVideoInfo->bmiHeader;
  const bool yuv = pin->m_nOutputFormat != kOutputRgb;
  if (pin->m_pCanvas == nullptr || pin->m_pFrameBuffer == nullptr || width <= 0 || height == 0 || rowBytes == 0) return false;
  // The YUV formats here share chroma between two neighbouring pixels, so an odd width has no
  // whole last pair.
  if (yuv && (width % 2) != 0) return false;
  const ULONGLONG luma = static_cast<ULONGLONG>(rowBytes) * height;
  if (luma > bmi.biSizeImage) return false;
  // The check above keeps this subtraction from wrapping. The chroma plane needs half the luma
  // bytes: at 1920 x 1080 luma takes 2073600 of 3110400, and the 1036800 left are just enough.
  if (pin->m_nOutputFormat == kOutputNv12 && ((height % 2) != 0 || bmi.biSizeImage - luma < luma / 2)) return false;
  return true;
}

// How the family's message frames set their text: its kMessageStyle, centred when it names none.
template <class Family>
constexpr osd::MessageStyle MessageStyleOf() {
  // The requires test is settled at compile time, so a family without the constant still builds.
  if constexpr (requires { Family::kMessageStyle; })
    return Family::kMessageStyle;
  else
    return osd::MessageStyle::Centred;
}

// Whether the family's preview pin time-stamps its frames as the capture pin does (kTimeStampsPreviewPin); by default
// its frames carry no time.
template <class Family>
constexpr bool TimeStampsPreviewPin() {
  if constexpr (requires { Family::kTimeStampsPreviewPin; })
    return Family::kTimeStampsPreviewPin;
  else
    return false;
}

inline ULONG AbsoluteHeight(LONG height) { return static_cast<ULONG>(height < 0 ? -height : height); }

// Bytes of one packed row of `width` pixels of a message kind: the rows a frame is kept in and sent again from.
inline ULONG PackedRowBytes(osd::OsdFormat kind, ULONG width) {
  switch (kind) {
    case osd::OsdFormat::Rgb32: return 4 * width;
    case osd::OsdFormat::Rgb24: return 3 * width;
    case osd::OsdFormat::Yuy2: return 2 * width;
    // NV12 lands here: its luma rows and its interleaved chroma rows are both `width` bytes long.
    default: return width;
  }
}

}  // namespace pin_process

template <class Family>
NTSTATUS CVideoCapturePin<Family>::Process(PKSPROCESSPIN processPin, ULONG passCount) {
  Device* device = m_pDevice;
  // A lost device is checked before any channel state is read; the buffer is completed empty
  // instead of being held.
  if (device->IsLost()) {
    Family::ReportDeviceLost(device);
    processPin->BytesUsed = 0;
    processPin->Terminate = TRUE;
    return STATUS_SUCCESS;
  }
  // With no buffer to fill the pass only counts a drop, which a later stamped header reports in
  // DropCount.
  if (processPin->BytesAvailable == 0) {
    ++m_nDropCount;
    return STATUS_SUCCESS;
  }
  // Past this check the buffer holds at least biSizeImage bytes, so a layout that keeps the tight
  // pitch fits it.
  if (processPin->BytesAvailable < m_pVideoInfo->bmiHeader.biSizeImage) {
    processPin->BytesUsed = 0;
    processPin->Terminate = TRUE;
    return STATUS_SUCCESS;
  }
  const ULONG channel = static_cast<ULONG>(m_pFilterContext->m_nChannel);
  const ULONG hdcp = LoadShared(Family::ChannelFormatOf(device, channel).Hdcp);
  m_bHwProcAmp = Family::HwProcAmp(device);
  const BufferLayout layout = LayoutOf(processPin->BytesAvailable);
  // A nonzero hdcp short-circuits the fill, so the family's frame fill is not called for that
  // pass. Otherwise a true result means that the fill asks for a message frame.
  if (hdcp != 0 || FillFromClientSlot(processPin, channel, layout)) {
    FrameCache::ForgetLastFrame();  // the work buffer now holds the message frame
    DeliverMessageFrame(processPin, channel, hdcp, layout);
  }
  StampStreamHeader(processPin);
  return STATUS_SUCCESS;
}

template <class Family>
typename CVideoCapturePin<Family>::BufferLayout CVideoCapturePin<Family>::LayoutOf(ULONG bufferBytes) const {
  const KS_BITMAPINFOHEADER& bmi = m_pVideoInfo->bmiHeader;
  const ULONG width = static_cast<ULONG>(bmi.biWidth);
  const ULONG rowBytes = static_cast<ULONG>(OutputRowBytes(width, m_nOutputFormat, bmi.biBitCount));
  // Starts from the tight layout: pitch and row bytes are equal, and the bytes used are the
  // format's own image size.
  BufferLayout layout{rowBytes, rowBytes, bmi.biSizeImage};
  if (bufferBytes != bmi.biSizeImage) {
    const ULONG h = pin_process::AbsoluteHeight(bmi.biHeight);
    layout.pitch = InferOutputPitch(width, h, m_nOutputFormat, bmi.biBitCount, bufferBytes);
    // A wider pitch changes the bytes used as well. An NV12 1920 x 1080 buffer of 3317760 bytes
    // infers a pitch of 2048, and used becomes 2048 * 1080 * 3 / 2 = 3317760; if the pitch comes
    // back tight, used stays biSizeImage.
    if (layout.pitch != rowBytes) layout.used = m_nOutputFormat == kOutputNv12 ? layout.pitch * h * 3 / 2 : layout.pitch * h;
  }
  return layout;
}

// Returns true only when a message frame is wanted, leaving processPin for DeliverMessageFrame to
// settle; on false, BytesUsed and Terminate are already set here.
template <class Family>
bool CVideoCapturePin<Family>::FillFromClientSlot(PKSPROCESSPIN processPin, ULONG channel, const BufferLayout& layout) {
  const KS_BITMAPINFOHEADER& bmi = m_pVideoInfo->bmiHeader;
  // RGB rows are filled by their absolute height: their order is the pin's m_bRgbBottomUp.
  const LONG fillHeight = m_nOutputFormat == kOutputRgb ? static_cast<LONG>(pin_process::AbsoluteHeight(bmi.biHeight))
                                                        : bmi.biHeight;
  const LONG result = Family::FillVideoFrame(this, channel, static_cast<PUCHAR>(processPin->Data), bmi.biWidth,
                                             fillHeight, bmi.biSizeImage, static_cast<LONG>(layout.pitch));
  if (result == kFillMessage) return true;
  if constexpr (FrameCache::kKeepsFrames) {
    // Frames are kept and sent again only in timer mode, and m_pFrameBuffer is where they are
    // kept.
    if (m_pFilterContext->m_bTimerMode != 0 && m_pFrameBuffer != nullptr) {
      const ULONG width = static_cast<ULONG>(bmi.biWidth);
      const ULONG height = pin_process::AbsoluteHeight(bmi.biHeight);
      const osd::OsdFormat kind = pin_process::MessageKind(m_nOutputFormat, bmi);
      auto* data = static_cast<PUCHAR>(processPin->Data);
      if (result == kFillNothingNew) {
        // When there is no new frame, the kept one completes this buffer. If it cannot be sent
        // again, control falls through to the nothing-new case below.
        if (FrameCache::ResendLastFrame(data, processPin->BytesAvailable, m_pFrameBuffer, bmi.biSizeImage, width,
                                        height, kind, layout.pitch)) {
          CompleteWrittenFrame(processPin, layout);
          return false;
        }
      } else {
        // NV12 counts its chroma rows too: 1080 luma rows and 540 chroma rows make 1620.
        const ULONG rows = kind == osd::OsdFormat::Nv12 ? height + height / 2 : height;
        // The frame is read from the application buffer at its pitch, with the packed row length
        // passed alongside so that row padding can be told from pixels.
        FrameCache::KeepLastFrame(m_pFrameBuffer, bmi.biSizeImage, data, layout.used, layout.pitch,
                                  pin_process::PackedRowBytes(kind, width), rows);
      }
    }
  }
  if (result == kFillNothingNew) {
    processPin->BytesUsed = 0;
    processPin->Terminate = FALSE;  // the same buffer waits for the next pass
  } else {
    CompleteWrittenFrame(processPin, layout);
  }
  return false;
}

template <class Family>
void CVideoCapturePin<Family>::CompleteWrittenFrame(PKSPROCESSPIN processPin, const BufferLayout& layout) {
  // The count includes the padding of a wider pitch, not just the pixels.
  processPin->BytesUsed = layout.used;
  processPin->Terminate = TRUE;
  m_nPictureNumber = 0;
}

template <class Family>
void CVideoCapturePin<Family>::DeliverMessageFrame(PKSPROCESSPIN processPin, ULONG channel, ULONG hdcp,
                                                   const BufferLayout& layout) {
  // The buffer is completed empty unless the copy at the end succeeds, so each early exit leaves a
  // consistent result.
  processPin->Terminate = TRUE;
  processPin->BytesUsed = 0;
  const KS_BITMAPINFOHEADER& bmi = m_pVideoInfo->bmiHeader;
  const LONG width = bmi.biWidth;
  const ULONG h = pin_process::AbsoluteHeight(bmi.biHeight);
  if (!pin_process::MessageDrawable(this, width, h, layout.rowBytes)) return;
  Device* device = m_pDevice;
  const auto& input = Family::ChannelFormatOf(device, channel);
  const osd::OsdFormat kind = pin_process::MessageKind(m_nOutputFormat, bmi);
  // A missing signal takes precedence over HDCP. Only an hdcp of exactly 1 is reported as
  // protected; another nonzero value gives NoPicture.
  const osd::MessageReason reason = LoadShared(Family::NoSignal(device, channel)) ? osd::MessageReason::NoSignal
                                    : hdcp == 1                                  ? osd::MessageReason::HdcpProtected
                                                                                 : osd::MessageReason::NoPicture;
  const osd::MessageFacts facts{Family::LinkSpeed(device), Family::LinkWidth(device), LoadShared(input.InputWidth),
                                LoadShared(input.InputHeight), width, bmi.biHeight};
  char text[osd::kMessageTextBytes];
  // m_nNoVideoFrames is passed by address and so carries over between passes; PauseSteps resets it
  // on entry from ACQUIRE.
  osd::FormatMessageText(reason, facts, &m_nNoVideoFrames, text);
  if constexpr (pin_process::MessageStyleOf<Family>() == osd::MessageStyle::BlockFont)
    osd::DrawBlockFontMessageFrame(m_pCanvas, width, h, text);
  else
    osd::DrawMessageFrame(m_pCanvas, m_pFrameBuffer, static_cast<ULONG>(width), h, kind, text);
  // The message is drawn in the work buffer and copied out at the application buffer's pitch.
  // BytesUsed is set only if that copy reports success.
  if (osd::CopyOsdFrame(static_cast<PUCHAR>(processPin->Data), processPin->BytesAvailable, m_pFrameBuffer,
                        bmi.biSizeImage, static_cast<ULONG>(width), h, kind, layout.pitch, true))
    processPin->BytesUsed = layout.used;
}

template <class Family>
void CVideoCapturePin<Family>::StampStreamHeader(PKSPROCESSPIN processPin) {
  using pin_process::kTimeAndDurationValid;
  // A pass may come without a stream pointer, and then there is no header to stamp.
  PKSSTREAM_HEADER header = processPin->StreamPointer != nullptr ? processPin->StreamPointer->StreamHeader : nullptr;
  if (header == nullptr) return;
  const bool preview = !pin_process::TimeStampsPreviewPin<Family>() &&
                       IsEqualGUID(*m_pKsPin->Descriptor->PinDescriptor.Category, ks_guids::kPinNameVideoPreview);
  if (preview) {
    // Only the two time flags are cleared on a preview frame; its other option flags stay as they
    // were.
    header->OptionsFlags &= ~kTimeAndDurationValid;
    header->PresentationTime.Time = 0;
    header->PresentationTime.Numerator = 1;
    header->PresentationTime.Denominator = 1;
    header->Duration = 0;
  } else if (m_pClock != nullptr) {
    // A pin without a clock skips this branch, leaving its time, duration and flags untouched,
    // though the sizes below are still written.
    header->PresentationTime.Time = m_pClock->GetTime();
    // This assignment replaces the whole flag word, unlike the preview branch.
    header->OptionsFlags = kTimeAndDurationValid;
    header->Duration = m_pVideoInfo->AvgTimePerFrame;
  }
  header->DataUsed = processPin->BytesUsed;
  header->FrameExtent = processPin->BytesUsed;
  // KS_FRAME_INFO directly follows the basic header when present; Size must cover both before
  // anything is written past the first.
  if (header->Size >= sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO)) {
    auto* info = reinterpret_cast<PKS_FRAME_INFO>(header + 1);
    info->ExtendedHeaderSize = sizeof(KS_FRAME_INFO);
    info->PictureNumber = m_nPictureNumber;
    info->DropCount = m_nDropCount;
  }
}

}  // namespace forms
