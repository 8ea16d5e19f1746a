// The row kind of one plane call over a whole frame, with the AVX state saved around it when the kind is AVX2.
#pragma once

#include "driver/common/kernel.h"
#include "driver/lib/imaging/row_path.h"

namespace imaging {

// Kernel code may touch the YMM registers only between KeSaveExtendedProcessorState and
// KeRestoreExtendedProcessorState. One save per frame, not per row: a save costs an XSAVE of the AVX state.
// When the save fails the frame runs on the SSE2 rows, which need no save on x64.
class FrameRows {
 public:
  FrameRows();
  ~FrameRows();
  FrameRows(const FrameRows&) = delete;
  FrameRows& operator=(const FrameRows&) = delete;

  RowKind kind() const { return kind_; }

 private:
  RowKind kind_;
  bool saved_ = false;
  XSTATE_SAVE save_;
};

}  // namespace imaging
