// Match Input for the video filters of families 7 to 9: the filter's pins offer their own copy of the family's range
// list with the first range of the input's size brought to the front, YUY2 preferred, whatever its frame rate.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

// Copies the `count` ranges of `source` into `copy` with the chosen range first (the others keep their order), and
// points every pin of the filter that offers `source` at the copy: the filter descriptor and its pin descriptors are
// made the filter's own (KsEdit, pool tag `tag`) for that. A range qualifies when it is a video-info range of at least
// a KS_DATARANGE_VIDEO whose bitmap is `width` wide and `height` high (top-down or bottom-up); the first YUY2 one
// wins, else the first of any subtype. Nothing is edited when none qualifies or the winner is first already.
NTSTATUS MatchInputDataRanges(PKSFILTER filter, const PKSDATARANGE* source, PKSDATARANGE* copy, ULONG count,
                              ULONG width, ULONG height, ULONG tag);

}  // namespace forms
