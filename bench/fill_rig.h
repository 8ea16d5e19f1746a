// A video pin of a board context made here, as the frame-fill tests make one, for timing a family's frame fill: the
// pin holds slot 0 of channel 0, whose first capture buffer holds one captured frame that lands again before each
// fill, and applies the channel's picture controls itself, as on a board without a picture adjustment of its own.
#pragma once

#include <ksmedia.h>
#include <string.h>

#include <memory>

#include "bench/frame_size.h"
#include "bench/timed_case.h"
#include "driver/common/kernel.h"
#include "driver/forms/video/fill_result.h"
#include "driver/forms/video/output_geometry.h"
#include "driver/forms/video/video_filter.h"
#include "driver/forms/video/video_pin.h"

namespace imaging_bench {

// An output format as ACQUIRE sets it on a pin: forms::kOutputRgb (24 or 32 bits), kOutputYuy2 or kOutputNv12.
struct PinOutput {
  ULONG format;
  USHORT bitCount;
};

// The bytes of a tight output frame.
inline size_t OutputFrameBytes(PinOutput output, Size size) {
  const size_t rows = output.format == forms::kOutputNv12 ? size.height * 3 / 2 : size.height;
  return static_cast<size_t>(forms::OutputRowBytes(size.width, output.format, output.bitCount)) * rows;
}

// The channel's brightness, contrast and saturation as the device holds them.
struct PictureControls {
  LONG brightness, contrast, saturation;
};

template <class Family>
class FillRig {
 public:
  // `captured`, a progressive frame of `input` in `transport`, into `output` frames of `size`; null when it does not
  // fit a capture buffer or the slot's buffers or the pin cannot be had.
  static std::unique_ptr<FillRig> Make(ULONG transport, Size input, const Bytes& captured, PictureControls picture,
                                       PinOutput output, Size size) {
    if (captured.size() > Family::kCaptureBufferSize) return nullptr;
    std::unique_ptr<FillRig> rig(new FillRig(transport, picture));
    if (rig->device_->AllocVideoBuffer(kChannel, kSlot) != 0) return nullptr;
    if (!rig->MakePin(output, size)) {
      rig->device_->RleaseVideoBuffer(kChannel, kSlot);
      return nullptr;
    }
    auto& slots = rig->device_->m_VideoSlots[kChannel];
    memcpy(slots.Buffers[kSlot][0], captured.data(), captured.size());
    auto& state = slots.States[kSlot][0];
    state.InputWidth = static_cast<ULONG>(input.width);
    state.InputHeight = static_cast<ULONG>(input.height);
    state.Interlaced = 0;
    return rig;
  }
  ~FillRig() { delete pin_; }  // gives the slot back
  FillRig(const FillRig&) = delete;
  FillRig& operator=(const FillRig&) = delete;

  // One frame: the captured frame lands in the pin's next buffer, and the fill makes the output frame from it.
  // Returns forms::kFillWritten, kFillNothingNew or kFillMessage.
  LONG Fill() {
    device_->m_VideoSlots[kChannel].States[kSlot][0].Full = 1;
    pin_->m_nReadIndex = 0;
    return Family::FillVideoFrame(pin_, kChannel, output_.data(), size_.width, size_.height,
                                  static_cast<ULONG>(output_.size()), pitch_);
  }

 private:
  static constexpr ULONG kChannel = 0;
  static constexpr ULONG kSlot = 0;
  static constexpr ULONG kPinTag = 0x68636E42;  // "Bnch"

  FillRig(ULONG transport, PictureControls picture) : device_(std::make_unique<typename Family::Device>()) {
    device_->m_nVideoChannels = Family::kMaxVideoChannels;
    device_->m_nTransport = transport;
    device_->ResetPictureControls(kChannel);
    *device_->PictureControl(kChannel, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS) = picture.brightness;
    *device_->PictureControl(kChannel, KSPROPERTY_VIDEOPROCAMP_CONTRAST) = picture.contrast;
    *device_->PictureControl(kChannel, KSPROPERTY_VIDEOPROCAMP_SATURATION) = picture.saturation;
  }

  // The pin as ACQUIRE leaves it for `output` at `size` (RGB bottom-up, as a positive biHeight asks), tight rows.
  bool MakePin(PinOutput output, Size size) {
    filter_.m_nChannel = kChannel;
    filter_.m_pDevice = device_.get();
    filter_.Active = static_cast<LONG>(Family::kNoSlot);
    KeInitializeEvent(&filter_.m_WorkerWake, SynchronizationEvent, FALSE);
    for (volatile LONG& held : filter_.m_PinSlot) held = static_cast<LONG>(Family::kNoSlot);
    pin_ = new (NonPagedPoolNx, kPinTag) forms::CVideoCapturePin<Family>(&ksPin_, device_.get(), &filter_);
    if (pin_ == nullptr) return false;
    pin_->VideoInfoIndex = static_cast<LONG>(kSlot);
    filter_.m_PinSlot[ksPin_.Id] = static_cast<LONG>(kSlot);
    pin_->m_bHwProcAmp = 0;
    pin_->m_nOutputFormat = output.format;
    pin_->m_bRgbBottomUp = output.format == forms::kOutputRgb ? 1 : 0;
    videoInfo_.bmiHeader.biBitCount = output.bitCount;
    pin_->m_pVideoInfo = &videoInfo_;
    size_ = size;
    pitch_ = static_cast<LONG>(forms::OutputRowBytes(size.width, output.format, output.bitCount));
    output_ = RandomFrame(OutputFrameBytes(output, size));
    return true;
  }

  std::unique_ptr<typename Family::Device> device_;
  forms::CVideoCaptureFilter<Family> filter_{};
  KSPIN ksPin_{};  // the capture pin, id 0
  KS_VIDEOINFOHEADER videoInfo_{};
  forms::CVideoCapturePin<Family>* pin_ = nullptr;
  Size size_{};
  LONG pitch_ = 0;
  Bytes output_;
};

}  // namespace imaging_bench
