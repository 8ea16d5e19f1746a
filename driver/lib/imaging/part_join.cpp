// JoinFrameParts, JoinFieldPartsLineDoubled: row copies across the boundary between two part buffers.
#include "driver/lib/imaging/part_join.h"

#include <string.h>

namespace imaging {

namespace {

// Copies `rows` rows of `rowBytes` from the joined parts, each to `copies` consecutive destination rows (1 or 2).
bool JoinRows(const uint8_t* first, uint32_t firstLength, const uint8_t* second, uint32_t secondLength,
              uint8_t* destination, int32_t rowBytes, int32_t rows, int32_t pitch, int32_t copies) {
  if (first == nullptr || second == nullptr || destination == nullptr || rowBytes <= 0 || rows <= 0) return false;
  const int64_t row = rowBytes;
  const int64_t dstPitch = pitch > 0 ? pitch : row;
  if (dstPitch < row) return false;  // rows would overlap and the last would run past the frame
  if (static_cast<int64_t>(firstLength) + secondLength != row * rows) return false;

  const size_t rowSize = static_cast<size_t>(row);
  if (copies == 1 && dstPitch == row) {  // tight: the two runs as they are
    memcpy(destination, first, firstLength);
    memcpy(destination + firstLength, second, secondLength);
    return true;
  }
  const int64_t wholeInFirst = firstLength / row;
  const size_t straddle = static_cast<size_t>(firstLength - wholeInFirst * row);  // bytes of the split row in `first`
  uint8_t* out = destination;
  auto put = [&](const uint8_t* from, size_t bytes, size_t at) {
    for (int32_t c = 0; c < copies; ++c) memcpy(out + c * dstPitch + at, from, bytes);
  };
  for (int64_t k = 0; k < wholeInFirst; ++k, out += copies * dstPitch) put(first + k * row, rowSize, 0);
  const uint8_t* from = second;
  if (straddle > 0) {
    put(first + wholeInFirst * row, straddle, 0);
    put(second, rowSize - straddle, straddle);
    from += rowSize - straddle;
    out += copies * dstPitch;
  }
  for (int64_t k = wholeInFirst + (straddle > 0 ? 1 : 0); k < rows; ++k, from += row, out += copies * dstPitch) {
    put(from, rowSize, 0);
  }
  return true;
}

}  // namespace

bool JoinFrameParts(const uint8_t* first, uint32_t firstLength, const uint8_t* second, uint32_t secondLength,
                    uint8_t* destination, int32_t rowBytes, int32_t rows, int32_t pitch) {
  return JoinRows(first, firstLength, second, secondLength, destination, rowBytes, rows, pitch, 1);
}

bool JoinFieldPartsLineDoubled(const uint8_t* first, uint32_t firstLength, const uint8_t* second, uint32_t secondLength,
                               uint8_t* destination, int32_t lineBytes, int32_t lines, int32_t pitch) {
  return JoinRows(first, firstLength, second, secondLength, destination, lineBytes, lines, pitch, 2);
}

}  // namespace imaging
