// The work frames a video pin owns for its family's frame fill (`Family::WorkFrames`, a base of the pin): the
// decode, scale and rotate frames of `FrameSize` bytes each, allocated untagged with the pin and freed with it.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

template <ULONG FrameSize>
struct ReferenceWorkFrames {
  // A failed allocation leaves the pointer empty; the frame fill treats that as a missing work frame.
  ReferenceWorkFrames()
      : m_pRotateBuffer(static_cast<PUCHAR>(ExAllocatePool(NonPagedPoolNx, FrameSize))),
        m_pScaleBuffer(static_cast<PUCHAR>(ExAllocatePool(NonPagedPoolNx, FrameSize))),
        m_pDecodeBuffer(static_cast<PUCHAR>(ExAllocatePool(NonPagedPoolNx, FrameSize))) {}
  ~ReferenceWorkFrames() {
    const PUCHAR frames[] = {m_pRotateBuffer, m_pScaleBuffer, m_pDecodeBuffer};
    for (PUCHAR frame : frames)
      if (frame != nullptr) ExFreePool(frame);
  }
  ReferenceWorkFrames(const ReferenceWorkFrames&) = delete;
  ReferenceWorkFrames& operator=(const ReferenceWorkFrames&) = delete;

  PUCHAR m_pRotateBuffer;
  PUCHAR m_pScaleBuffer;
  PUCHAR m_pDecodeBuffer;
};

}  // namespace forms
