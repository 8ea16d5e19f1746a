// The reference-row switch: a plain zero-initialised flag, read once per plane call.
#include "driver/lib/imaging/row_path.h"

namespace imaging {

namespace {
constinit bool g_useReferenceRows = false;
}

void ImagingUseReferenceRows(bool useReference) { g_useReferenceRows = useReference; }

bool ImagingReferenceRowsForced() { return g_useReferenceRows; }

}  // namespace imaging
