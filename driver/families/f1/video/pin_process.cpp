// The video pin's processing: one application buffer per pass, filled with a picture or a message frame, and its
// stream header stamped.
#include "driver/common/ks_guids.h"
#include "driver/common/shared_word.h"
#include "driver/lib/osd/message_frame.h"
#include "driver/lib/osd/osd_copy.h"
#include "driver/families/f1/video/frame_fill.h"
#include "driver/families/f1/video/video_pin.h"

namespace family1 {
namespace {

// Serves one application buffer per pass. Process first turns away passes with no board, no buffer
// or too small a buffer, then asks the frame fill for a picture and falls back to a message frame
// drawn in the pin's work buffer. Finally it stamps the stream header from the resulting
// BytesUsed. Terminate decides whether the buffer is finished or offered again. The canvas, work
// buffer and output format must already have been set up by the pin's ACQUIRE.
constexpr ULONG kTimeAndDurationValid = KSSTREAM_HEADER_OPTIONSF_TIMEVALID | KSSTREAM_HEADER_OPTIONSF_DURATIONVALID;
static_assert(kTimeAndDurationValid == 0x110, "the flags a time-stamped capture frame carries");

osd::OsdFormat MessageKind(const CVideoCapturePin* pin) {
  // Both RGB depths share one output format value, so the bit count has to tell them apart.
  if (pin->m_nOutputFormat == kOutputRgb)
    return pin->m_pVideoInfo->bmiHeader.biBitCount == 24 ? osd::OsdFormat::Rgb24 : osd::OsdFormat::Rgb32;
  return pin->m_nOutputFormat == kOutputNv12 ? osd::OsdFormat::Nv12 : osd::OsdFormat::Yuy2;
}

// Whether the pin's work buffer can hold the message frame of its format.
bool MessageDrawable(const CVideoCapturePin* pin, LONG width, ULONG height, ULONG rowBytes) {
  const KS_BITMAPINFOHEADER& bmi = pin->m_pVideoInfo->bmiHeader;
  const bool yuv = pin->m_nOutputFormat != kOutputRgb;
  if (pin->m_pCanvas == nullptr || pin->m_pFrameBuffer == nullptr || width <= 0 || height == 0 || rowBytes == 0) return false;
  if (yuv && (width % 2) != 0) return false;
  // The product is taken in 64 bits so that a large frame cannot wrap and pass the size test. For
  // NV12 with 1920 bytes by 1080 rows, luma is 2073600, and an image size of 3110400 leaves
  // 1036800, exactly the half that chroma needs.
  const ULONGLONG luma = static_cast<ULONGLONG>(rowBytes) * height;
  if (luma > bmi.biSizeImage) return false;
  // The luma test above has to come first: it keeps this unsigned subtraction from wrapping below
  // zero.
  if (pin->m_nOutputFormat == kOutputNv12 && ((height % 2) != 0 || bmi.biSizeImage - luma < luma / 2)) return false;
  return true;
}

}  // namespace

NTSTATUS CVideoCapturePin::Process(PKSPROCESSPIN processPin, ULONG passCount) {
  Device* device = m_pDevice;
  if (device->IsLost()) {
    device->MarkDeviceLost();
    processPin->BytesUsed = 0;
    processPin->Terminate = TRUE;
    return STATUS_SUCCESS;
  }
  if (processPin->BytesAvailable == 0) {
    // A pass without a buffer counts as a drop, which the next stamped extended header reports.
    ++m_nDropCount;
    return STATUS_SUCCESS;
  }
  const KS_BITMAPINFOHEADER& bmi = m_pVideoInfo->bmiHeader;
  if (processPin->BytesAvailable < bmi.biSizeImage) {
    processPin->BytesUsed = 0;
    processPin->Terminate = TRUE;
    return STATUS_SUCCESS;
  }
  const ULONG channel = static_cast<ULONG>(m_pFilterContext->m_nChannel);
  const LONG width = bmi.biWidth;
  const LONG height = bmi.biHeight;
  // A negative biHeight marks a top-down image, so sizes are worked out from its magnitude.
  const ULONG h = static_cast<ULONG>(height < 0 ? -height : height);
  const ChannelFormat& input = device->m_ChannelFormat[channel][0];
  const ULONG hdcp = LoadShared(input.Hdcp);
  m_bHwProcAmp = device->m_bHwProcAmp;

  const ULONG rowBytes = static_cast<ULONG>(OutputRowBytes(static_cast<ULONG>(width), m_nOutputFormat, bmi.biBitCount));
  ULONG pitch = rowBytes;
  ULONG used = bmi.biSizeImage;
  if (processPin->BytesAvailable != bmi.biSizeImage) {
    pitch = InferOutputPitch(static_cast<ULONG>(width), h, m_nOutputFormat, bmi.biBitCount, processPin->BytesAvailable);
    // Padded rows change the byte count: an NV12 pitch of 2048 over 1080 rows gives 3317760. If
    // the inferred pitch equals the plain row size, only biSizeImage bytes are reported, however
    // large the buffer is.
    if (pitch != rowBytes) used = m_nOutputFormat == kOutputNv12 ? pitch * h * 3 / 2 : pitch * h;
  }

  // Any non-zero value skips the frame fill altogether, so no picture is written to the
  // application's buffer.
  bool drawMessage = hdcp != 0;
  if (!drawMessage) {
    // RGB passes a positive height because Run has recorded its row order in m_bRgbBottomUp; the
    // YUV formats keep the sign.
    const LONG fillHeight = m_nOutputFormat == kOutputRgb ? static_cast<LONG>(h) : height;
    const LONG result = FillVideoFrame(this, channel, static_cast<PUCHAR>(processPin->Data), width, fillHeight,
                                       bmi.biSizeImage, static_cast<LONG>(pitch));
    if (result == kFillNothingNew) {
      processPin->BytesUsed = 0;
      processPin->Terminate = FALSE;  // the same buffer waits for the next pass
    } else if (result == kFillMessage) {
      drawMessage = true;
    } else {
      processPin->BytesUsed = used;
      processPin->Terminate = TRUE;
      m_nPictureNumber = 0;
    }
  }
  if (drawMessage) {
    processPin->Terminate = TRUE;
    // Zero bytes is the answer unless the copy below succeeds, so a message that cannot be drawn
    // still completes the buffer, but empty.
    processPin->BytesUsed = 0;
    if (MessageDrawable(this, width, h, rowBytes)) {
      const osd::OsdFormat kind = MessageKind(this);
      // A missing signal takes precedence over protection, and an hdcp value other than 1 is
      // reported as no picture.
      const osd::MessageReason reason = LoadShared(device->m_bNoSignal[channel]) ? osd::MessageReason::NoSignal
                                        : hdcp == 1                               ? osd::MessageReason::HdcpProtected
                                                                                  : osd::MessageReason::NoPicture;
      const osd::MessageFacts facts{device->m_nLinkSpeed, device->m_nLinkWidth, LoadShared(input.InputWidth),
                                    LoadShared(input.InputHeight), width, height};
      char text[osd::kMessageTextBytes];
      osd::FormatMessageText(reason, facts, &m_nNoVideoFrames, text);
      osd::DrawMessageFrame(m_pCanvas, m_pFrameBuffer, static_cast<ULONG>(width), h, kind, text);
      if (osd::CopyOsdFrame(static_cast<PUCHAR>(processPin->Data), processPin->BytesAvailable, m_pFrameBuffer,
                            bmi.biSizeImage, static_cast<ULONG>(width), h, kind, pitch, true))
        processPin->BytesUsed = used;
    }
  }

  PKSSTREAM_HEADER header = processPin->StreamPointer != nullptr ? processPin->StreamPointer->StreamHeader : nullptr;
  const bool preview = IsEqualGUID(*m_pKsPin->Descriptor->PinDescriptor.Category, ks_guids::kPinNameVideoPreview);
  if (preview) {
    if (header != nullptr) {
      // Preview frames carry no valid time, so just the two time flags are cleared and the others
      // stay. The clock branch below replaces the whole flag word instead.
      header->OptionsFlags &= ~kTimeAndDurationValid;
      header->PresentationTime.Time = 0;
      header->PresentationTime.Numerator = 1;
      header->PresentationTime.Denominator = 1;
      header->Duration = 0;
    }
  } else if (m_pClock != nullptr) {
    if (header == nullptr) return STATUS_SUCCESS;
    header->PresentationTime.Time = m_pClock->GetTime();
    header->OptionsFlags = kTimeAndDurationValid;
    header->Duration = m_pVideoInfo->AvgTimePerFrame;
  }
  if (header != nullptr) {
    header->DataUsed = processPin->BytesUsed;
    header->FrameExtent = processPin->BytesUsed;
    // The frame info lies directly behind the basic header, so it is written only when Size shows
    // that the caller reserved room for it.
    if (header->Size >= sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO)) {
      auto* info = reinterpret_cast<PKS_FRAME_INFO>(header + 1);
      info->ExtendedHeaderSize = sizeof(KS_FRAME_INFO);
      info->PictureNumber = m_nPictureNumber;
      info->DropCount = m_nDropCount;
    }
  }
  return STATUS_SUCCESS;
}

}  // namespace family1
