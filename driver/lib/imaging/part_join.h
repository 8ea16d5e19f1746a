// Joining a frame that arrived in two parts (two separate buffers) into pitched rows.
#pragma once

#include <stdint.h>

namespace imaging {

// The joined frame is the first `firstLength` bytes of `first` followed by the first `secondLength` bytes of `second`;
// it must be exactly `rows` rows of `rowBytes` (a row may straddle the two parts). Rows land `pitch` bytes apart in
// the destination (0 or less: tight); a packed frame that is not made of rows is joined as one row of its length.
// False, with nothing written, for an empty size, a pitch below the row or parts that do not make exactly `rows` rows.
bool JoinFrameParts(const uint8_t* first, uint32_t firstLength, const uint8_t* second, uint32_t secondLength,
                    uint8_t* destination, int32_t rowBytes, int32_t rows, int32_t pitch);

// As JoinFrameParts for a field of `lines` lines of `lineBytes`, each line written to two consecutive destination rows
// (2k and 2k + 1): 2 x `lines` rows are written, so the caller's odd last row of a frame is never touched.
bool JoinFieldPartsLineDoubled(const uint8_t* first, uint32_t firstLength, const uint8_t* second, uint32_t secondLength,
                               uint8_t* destination, int32_t lineBytes, int32_t lines, int32_t pitch);

}  // namespace imaging
