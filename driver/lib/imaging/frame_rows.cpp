// FrameRows: the AVX state saved for a frame's AVX2 rows, or the frame moved to the SSE2 rows.
#include "driver/lib/imaging/frame_rows.h"

namespace imaging {

FrameRows::FrameRows() : kind_(ImagingFastestRowKind()) {
  if (kind_ != RowKind::Avx2) return;
  if (NT_SUCCESS(KeSaveExtendedProcessorState(XSTATE_MASK_AVX, &save_))) {
    saved_ = true;
  } else {
    kind_ = RowKind::Sse2;
  }
}

FrameRows::~FrameRows() {
  if (saved_) KeRestoreExtendedProcessorState(&save_);
}

}  // namespace imaging
