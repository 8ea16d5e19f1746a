// The four work frames a family-6 video pin renders its frames through, allocated with the pin and freed with it.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f6/device/board_model.h"

namespace family6 {

// Each frame holds one 1920 x 1200 YUY2 frame, the largest the family takes. A failed allocation leaves its pointer
// empty; the pipeline answers with a message frame where a path needs it, and ACQUIRE refuses a pin without its
// m_pYuy2Frame.
struct PipelineFrames {
  static constexpr ULONG kFrameBytes = kLargestFrameBytes;

  PipelineFrames()
      : m_pYuy2Frame(Allocate()), m_pDecodeBuffer(Allocate()), m_pTransportCopy(Allocate()), m_pRotateSource(Allocate()) {}
  ~PipelineFrames() {
    const PUCHAR frames[] = {m_pYuy2Frame, m_pDecodeBuffer, m_pTransportCopy, m_pRotateSource};
    for (PUCHAR frame : frames)
      if (frame != nullptr) ExFreePool(frame);
  }
  PipelineFrames(const PipelineFrames&) = delete;
  PipelineFrames& operator=(const PipelineFrames&) = delete;

  PUCHAR m_pYuy2Frame;      // the rendered frame at the output size, the conversion's source
  PUCHAR m_pDecodeBuffer;   // the decoded or de-interlaced frame at the input size, the scaler's source
  PUCHAR m_pTransportCopy;  // the capture buffer's packed transport bytes, the decoders' source
  PUCHAR m_pRotateSource;   // the landscape frame transposed into a portrait output

 private:
  static PUCHAR Allocate() { return static_cast<PUCHAR>(ExAllocatePool(NonPagedPoolNx, kFrameBytes)); }
};

}  // namespace family6
