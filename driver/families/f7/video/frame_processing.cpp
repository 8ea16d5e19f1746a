// Board family 7's frame processing: the frame of the filter's slot into the application's buffer (copied at its own
// size, decoded from the 12-bit transport, or through one of the family's four fixed conversions), the last frame
// repeated at a fixed rate, and the message frames drawn with the 8x8 font over colour bars.
#include "driver/common/shared_word.h"
#include "driver/families/f7/video/video_pin.h"
#include "driver/lib/imaging/fixed_scalers.h"
#include "driver/lib/imaging/transport_decode.h"
#include "driver/lib/ks/capture_settings.h"

#include <ntstrsafe.h>  // after the kernel headers, whose status codes it uses

namespace family7 {
namespace {

constexpr ULONG kTimeAndDurationValid = KSSTREAM_HEADER_OPTIONSF_TIMEVALID | KSSTREAM_HEADER_OPTIONSF_DURATIONVALID;
constexpr ULONG kTextScale = 4;
constexpr ULONG kTextBox = 1;    // white: the palette's index 1
constexpr ULONG kTextGlyph = 0;  // black

// The family's fixed conversions from the input's size to the output's, tight rows each way.
struct FixedConversion {
  ULONG inWidth, inHeight, outWidth, outHeight;
  void (*routine)(const uint8_t*, uint8_t*);
};
constexpr FixedConversion kConversions[] = {
    {1920, 1080, 1280, 720, imaging::Scale1080pTo720p},
    {1920, 1080, 800, 600, imaging::Scale1080pTo800x600},
    {1280, 720, 1920, 1080, imaging::Scale720pTo1080p},
    {1280, 720, 800, 600, imaging::Crop720pTo800x600},
};

const FixedConversion* ConversionFor(ULONG inWidth, ULONG inHeight, ULONG outWidth, ULONG outHeight) {
  for (const FixedConversion& c : kConversions)
    if (c.inWidth == inWidth && c.inHeight == inHeight && c.outWidth == outWidth && c.outHeight == outHeight) return &c;
  return nullptr;
}

struct InputGeometry {
  ULONG width, height, interlaced;
};

// As SetInputFormat stored it, under the channel's format lock.
InputGeometry InputOf(Device* device, ULONG ch) {
  KLOCK_QUEUE_HANDLE lock;
  KeAcquireInStackQueuedSpinLock(&device->m_FormatLock[ch], &lock);
  const ChannelFormat& format = device->m_ChannelFormat[ch][0];
  const InputGeometry geometry{format.InputWidth, format.InputHeight, format.Interlaced};
  KeReleaseInStackQueuedSpinLock(&lock);
  return geometry;
}

}  // namespace

// The frame waiting in the filter's slot into `destination`, W x H YUY2 in tight rows: kFillWritten; kFillNothingNew
// when no frame waits; kFillMessage without signal, for a size the family does not convert (an interlaced input is
// never one) or a 12-bit input to scale without a decode buffer. "The same size" is the same width and height.
LONG CVideoCapturePin::FillVideoFrame(ULONG ch, PUCHAR destination, LONG width, LONG height) {
  const ULONG outWidth = static_cast<ULONG>(width), outHeight = static_cast<ULONG>(height);
  const bool noSignal = LoadShared(m_pDevice->m_bNoSignal[ch]) != 0;

  const LONG slot = LoadShared(m_pFilterContext->Active);
  if (slot == static_cast<LONG>(kNoSlot)) return noSignal ? kFillMessage : kFillNothingNew;
  VideoSlots& slots = m_pDevice->m_VideoSlots[ch];
  forms::FrameBufferState& state = slots.States[slot][0];
  const UCHAR* frame = slots.Buffers[slot][0];
  if (LoadShared(state.Full) != 1 || frame == nullptr) return noSignal ? kFillMessage : kFillNothingNew;
  // The geometry the frame was delivered at, recorded with it: the channel's may have moved on since.
  const InputGeometry in{state.InputWidth, state.InputHeight, state.Interlaced};
  const bool exact = in.interlaced == 0 && in.width == outWidth && in.height == outHeight;
  const FixedConversion* conversion =
      in.interlaced == 0 ? ConversionFor(in.width, in.height, outWidth, outHeight) : nullptr;
  volatile ULONG& full = state.Full;
  if ((!exact && conversion == nullptr) || noSignal) {
    StoreShared(full, 0);  // the frame is consumed
    return kFillMessage;
  }
  // The slot's buffer is read without its lock: the full flag hands it over, and the delivery writes it only while
  // the flag is clear.
  if (m_pDevice->m_nTransport == 1) {
    if (exact) {
      imaging::DecodeTransportMode1BlackTail(frame, destination, width, height);
    } else {
      if (m_pDecodeBuffer == nullptr) return kFillMessage;
      imaging::DecodeTransportMode1BlackTail(frame, m_pDecodeBuffer, static_cast<int32_t>(in.width),
                                            static_cast<int32_t>(in.height));
      conversion->routine(m_pDecodeBuffer, destination);
    }
  } else if (exact) {
    RtlCopyMemory(destination, frame, 2 * outWidth * outHeight);
  } else {
    conversion->routine(frame, destination);
  }
  StoreShared(full, 0);
  return kFillWritten;
}

// Colour bars, then "No Video In" or the input's and output's sizes at scale 4 in a white box with black glyphs.
void CVideoCapturePin::DrawMessageFrame(LONG width, LONG height) {
  const ULONG ch = static_cast<ULONG>(m_pFilterContext->m_nChannel);
  m_pCanvas->Clear();
  if (LoadShared(m_pDevice->m_bNoSignal[ch]) != 0) {
    m_pCanvas->DrawText(width / 2 - 200, height / 2 - 50, kTextScale, "No Video In", kTextBox, kTextGlyph);
    return;
  }
  const InputGeometry in = InputOf(m_pDevice, ch);
  char text[256];
  RtlStringCbPrintfA(text, sizeof text, "IN:%dX%d OUT:%dX%d", in.width, in.height, width, height);
  m_pCanvas->DrawText(100, height / 2 - 50, kTextScale, text, kTextBox, kTextGlyph);
}

LONG CVideoCapturePin::Process(PKSPROCESSPIN processPin) {
  ++m_nPictureNumber;
  if (processPin->BytesAvailable == 0) {
    ++m_nDropCount;
    return 0;
  }
  const KS_BITMAPINFOHEADER& bmi = m_pVideoInfo->bmiHeader;
  const ULONG imageSize = bmi.biSizeImage;
  if (processPin->BytesAvailable < imageSize) {
    processPin->Terminate = TRUE;
    processPin->BytesUsed = 0;
    ++m_nDropCount;
    return 0;
  }
  auto* data = static_cast<PUCHAR>(processPin->Data);
  bool complete = false;
  if (VideoFamily::BoardStopped(m_pDevice)) {
    // No frame will land: the buffer goes back empty, so that the application's read does not wait for ever.
    processPin->BytesUsed = 0;
    processPin->Terminate = TRUE;
  } else {
    const LONG rc = FillVideoFrame(static_cast<ULONG>(m_pFilterContext->m_nChannel), data, bmi.biWidth, bmi.biHeight);
    if (rc != kFillNothingNew) m_nLastFrameBytes = 0;
    const bool fixedRate = (m_pFilterContext->m_dwSettings & CAPTURE_SETTINGS_FIXED_FRAME_RATE) != 0;
    if (rc == kFillWritten) {
      if (fixedRate && m_pLastFrame != nullptr) {
        RtlCopyMemory(m_pLastFrame, data, imageSize);
        m_nLastFrameBytes = imageSize;
      }
      complete = true;
    } else if (rc == kFillNothingNew) {
      // At a fixed rate the frame kept is sent again; otherwise the buffer waits for the next frame.
      if (fixedRate && m_pLastFrame != nullptr && m_nLastFrameBytes == imageSize) {
        RtlCopyMemory(data, m_pLastFrame, imageSize);
        complete = true;
      } else {
        processPin->BytesUsed = 0;
        processPin->Terminate = FALSE;
      }
    } else if (m_pCanvas != nullptr && m_pLastFrame != nullptr) {
      DrawMessageFrame(bmi.biWidth, bmi.biHeight);
      RtlCopyMemory(data, m_pLastFrame, imageSize);
      complete = true;
    }
    if (complete) {
      processPin->BytesUsed = imageSize;
      processPin->Terminate = TRUE;
    }
  }

  PKSSTREAM_HEADER header = processPin->StreamPointer != nullptr ? processPin->StreamPointer->StreamHeader : nullptr;
  if (header == nullptr) return 0;
  if (m_pClock != nullptr) {
    header->PresentationTime.Time = m_pClock->GetTime();
    header->Duration = m_pVideoInfo->AvgTimePerFrame;
    header->OptionsFlags = kTimeAndDurationValid;
  }
  header->DataUsed = processPin->BytesUsed;
  if (header->Size >= sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO)) {
    auto* info = reinterpret_cast<PKS_FRAME_INFO>(header + 1);
    info->ExtendedHeaderSize = sizeof(KS_FRAME_INFO);
    info->PictureNumber = static_cast<LONGLONG>(m_nPictureNumber);
    info->DropCount = m_nDropCount;
  }
  return 0;
}

}  // namespace family7
