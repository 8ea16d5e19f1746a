// Chooses between the reference C rows, the SSE2 rows and the AVX2 rows for every plane function of the library.
#pragma once

namespace imaging {

enum class RowKind { Reference, Sse2, Avx2 };

// The kernel has no environment, so the choice is a switch that the Linux tests and benchmarks set.
// Every kind gives the same bytes; the reference path exists to prove that.
void ImagingUseReferenceRows(bool useReference);
bool ImagingReferenceRowsForced();
// Keeps the fast rows to SSE2 on a processor that has AVX2, so that both fast kinds run on one machine.
void ImagingLimitToSse2Rows(bool limit);

// Whether this processor and system run the AVX2 rows at all; read once, at the first call.
bool ImagingAvx2Available();
// The kind the plane functions use, from the switches above and the processor. AVX2 rows in the kernel run only
// inside an extended-state save: plane functions take it through FrameRows (frame_rows.h), not this call alone.
RowKind ImagingFastestRowKind();

}  // namespace imaging
