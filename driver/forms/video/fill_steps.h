// The steps every frame fill shares, whatever it does between them: the picture controls taken for the frame, the
// capture buffer the frame comes from, the tight YUY2 frame into the pin's NV12 or RGB output, and a capture buffer
// given back to the capture side once it has been read.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/video/video_pin.h"
#include "driver/lib/imaging/colour_convert.h"
#include "driver/lib/imaging/picture_adjust.h"

#include <ksmedia.h>

namespace forms {

// On a board without its own picture adjustment (m_bHwProcAmp 0) the fill applies it: the channel's brightness,
// contrast and saturation as they are now, for this frame.
template <class Family>
void TakePictureControls(CVideoCapturePin<Family>* pin, ULONG channel) {
  if (pin->m_bHwProcAmp != 0) return;
  auto* device = pin->m_pDevice;
  auto control = [&](ULONG id) { return static_cast<uint32_t>(LoadShared(*Family::PictureControl(device, channel, id))); };
  pin->m_Picture = imaging::MakePictureAdjustment(control(KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS),
                                                  control(KSPROPERTY_VIDEOPROCAMP_CONTRAST),
                                                  control(KSPROPERTY_VIDEOPROCAMP_SATURATION));
}

// The fourth byte of the family's RGB32 pixels: its kRgb32FourthByte, 0xFF when it names none.
template <class Family>
constexpr UCHAR Rgb32FourthByteOf() {
  if constexpr (requires { Family::kRgb32FourthByte; })
    return Family::kRgb32FourthByte;
  else
    return 0xFF;
}

// The tight YUY2 frame `source` of the output size into the pin's NV12 or RGB destination at `pitch`.
template <class Family>
void ConvertToOutputFormat(const CVideoCapturePin<Family>* pin, const UCHAR* source, PUCHAR destination, LONG width,
                           LONG height, LONG pitch) {
  if (pin->m_nOutputFormat == kOutputNv12)
    imaging::VideoConvertYUY2ToNV12(source, destination, width, height, pitch);
  else
    imaging::VideoConvertYUY2ToRGB(pin->m_pVideoInfo->bmiHeader.biBitCount, pin->m_bRgbBottomUp != 0, source,
                                   destination, width, height, pitch, Rgb32FourthByteOf<Family>());
}

// The first full capture buffer of the pin's slot `slot` from the pin's read index on; -1 when there is none.
template <class Family>
LONG FirstFullCaptureBuffer(const CVideoCapturePin<Family>* pin, ULONG channel, ULONG slot) {
  auto& slots = Family::VideoSlotsOf(pin->m_pDevice, channel);
  for (ULONG i = pin->m_nReadIndex; i < Family::kCaptureBuffersPerSlot; ++i)
    if (LoadShared(slots.States[slot][i].Full)) return static_cast<LONG>(i);
  return -1;
}

// The capture buffer of the pin's slot `slot` that the next frame comes from: the first full one from the pin's read
// index on; else, at a fixed rate, the buffer of the last frame the pin produced, sent again (a buffer that never
// received a frame of this run is never sent), unless the pin keeps its last frame itself and sends that. -1 when
// there is none.
template <class Family>
LONG ChooseCaptureBuffer(const CVideoCapturePin<Family>* pin, ULONG channel, ULONG slot) {
  const LONG full = FirstFullCaptureBuffer(pin, channel, slot);
  if (full >= 0 || FrameCacheOf<Family>::kKeepsFrames) return full;
  return pin->m_pFilterContext->m_bTimerMode ? pin->m_nLastBuffer : -1;
}

// Where the reads of a pin that runs again go on in its slot `slot`: at the oldest frame the slot holds, the first
// full buffer from the slot's write position on (the capture side fills the buffers in turn from there), else at that
// position, where the next frame lands. A pin paused from RUN and acquired keeps its slot, and frames go on landing in
// it: reads that went on from any other buffer would take those frames out of their order.
template <class Family>
ULONG ResumeReadIndex(const CVideoCapturePin<Family>* pin, ULONG channel, ULONG slot) {
  constexpr ULONG kBuffers = Family::kCaptureBuffersPerSlot;
  auto* device = pin->m_pDevice;
  auto& slots = Family::VideoSlotsOf(device, channel);
  KLOCK_QUEUE_HANDLE lock;
  KeAcquireInStackQueuedSpinLock(&device->m_VideoSlotLock[channel][slot], &lock);
  const ULONG write = static_cast<ULONG>(slots.WriteIndex[slot]);
  ULONG index = write;
  for (ULONG k = 0; k < kBuffers; ++k) {
    const ULONG i = (write + k) % kBuffers;
    if (slots.States[slot][i].Full) {
      index = i;
      break;
    }
  }
  KeReleaseInStackQueuedSpinLock(&lock);
  return index;
}

// Capture buffer `buffer` of the pin's slot `slot` back to the capture side; the pin reads the one after it next.
template <class Family>
void GiveBackCaptureBuffer(CVideoCapturePin<Family>* pin, ULONG channel, ULONG slot, ULONG buffer) {
  pin->m_nReadIndex = buffer + 1 >= Family::kCaptureBuffersPerSlot ? 0 : buffer + 1;
  auto* device = pin->m_pDevice;
  KLOCK_QUEUE_HANDLE lock;
  KeAcquireInStackQueuedSpinLock(&device->m_VideoSlotLock[channel][slot], &lock);
  Family::VideoSlotsOf(device, channel).States[slot][buffer].Full = 0;
  KeReleaseInStackQueuedSpinLock(&lock);
}

}  // namespace forms
