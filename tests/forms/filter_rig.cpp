// The connection formats the video form tests' pins are created with.
#include "tests/forms/filter_rig.h"

#include "driver/common/ks_guids.h"

namespace form_rig {

Connection MakeConnection(LONG width, LONG height, ULONG compression, USHORT bitCount) {
  Connection c{};
  c.format.FormatSize = sizeof c;
  c.format.Specifier = ks_guids::kSpecifierVideoInfo;
  // A negative height (a top-down image) counts by its magnitude in the sizes, while the header
  // below keeps the sign.
  const ULONG absHeight = static_cast<ULONG>(height < 0 ? -height : height);
  const ULONG pixels = static_cast<ULONG>(width) * absHeight;
  // RGB rows are padded to whole 32-bit words: 3 pixels at 24 bits give (72 + 31) / 32 * 4 = 12
  // bytes, not 9. The other formats have no row padding.
  const ULONG image = compression == ks_guids::kFourccNv12 ? pixels * 3 / 2
                      : compression == 0                  ? (bitCount * static_cast<ULONG>(width) + 31) / 32 * 4 * absHeight
                                                          : pixels * bitCount / 8;
  c.format.SampleSize = image;
  // In 100 ns units, so about 60 frames per second.
  c.info.AvgTimePerFrame = 166666;
  c.info.bmiHeader = {sizeof(KS_BITMAPINFOHEADER), width, height, 1, bitCount, compression, image, 0, 0, 0, 0};
  return c;
}

}  // namespace form_rig
