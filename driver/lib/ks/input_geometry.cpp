// The input geometries a capture channel accepts.
#include "driver/lib/ks/input_geometry.h"

LONG IsSupportedInputFormat(ULONG width, ULONG height, ULONG interlaced) {
  if (width == 0 || height == 0) return 0;
  if (!interlaced) return width <= 1920 && height <= 1200 ? 1 : 0;
  // Height counts the lines of one field here, so interlaced 1920 x 540 passes and 1920 x 1080
  // does not.
  return (width == 1920 && height == 540) || (width == 720 && height == 288) || (width == 720 && height == 240) ? 1 : 0;
}
