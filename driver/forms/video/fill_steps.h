// The steps every frame fill ends with, whatever it does before: the tight YUY2 frame into the pin's NV12 or RGB
// output, and a capture buffer given back to the capture side once it has been read.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/video/video_pin.h"
#include "driver/lib/imaging/colour_convert.h"

namespace forms {

// The tight YUY2 frame `source` of the output size into the pin's NV12 or RGB destination at `pitch`.
template <class Family>
void ConvertToOutputFormat(const CVideoCapturePin<Family>* pin, const UCHAR* source, PUCHAR destination, LONG width,
                           LONG height, LONG pitch) {
  if (pin->m_nOutputFormat == kOutputNv12)
    imaging::VideoConvertYUY2ToNV12(source, destination, width, height, pitch);
  else
    imaging::VideoConvertYUY2ToRGB(pin->m_pVideoInfo->bmiHeader.biBitCount, pin->m_bRgbBottomUp != 0, source,
                                   destination, width, height, pitch);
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
