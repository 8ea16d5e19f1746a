// Chooses between the reference C rows and the fast SSE2 rows for every plane function of the imaging library.
#pragma once

namespace imaging {

// The kernel has no environment, so the choice is a switch that the Linux tests and benchmarks set.
// Both paths give the same bytes; the reference path exists to prove that.
void ImagingUseReferenceRows(bool useReference);
bool ImagingReferenceRowsForced();

}  // namespace imaging
