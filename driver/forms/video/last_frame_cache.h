// The video pin's last-frame cache, a base of the pin chosen by `Family::FrameCache`: in fixed-rate mode the last frame
// the fill wrote is kept in the pin's work buffer and sent again on every pass that finds nothing new, so that a
// timer-paced stream keeps its rate while the board delivers nothing. Pins of a family that names no cache take
// NoFrameCache, which costs nothing.
#pragma once

#include "driver/common/kernel.h"
#include "driver/lib/osd/osd_copy.h"
#include "driver/lib/osd/osd_format.h"

namespace forms {

// No cache: a pass with nothing new delivers nothing; forgetting is a no-op.
struct NoFrameCache {
  static constexpr bool kKeepsFrames = false;
  void ForgetLastFrame() {}
};

class LastFrameCache {
 public:
  static constexpr bool kKeepsFrames = true;

  // After the fill wrote a frame into `frame` (`used` bytes, rows `pitch` bytes apart): keeps its `rows` rows of
  // `rowBytes` (NV12: the luma rows and then the chroma rows) packed in `cache` (`cacheBytes`, the format's image
  // size), when the cache holds them all and the frame's bytes cover them; otherwise the cache is forgotten, since it
  // no longer holds the last frame.
  void KeepLastFrame(PUCHAR cache, ULONG cacheBytes, const UCHAR* frame, ULONG used, ULONG pitch, ULONG rowBytes,
                     ULONG rows) {
    m_bLastFrameValid = 0;
    if (cache == nullptr || frame == nullptr || rowBytes == 0 || pitch == 0) return;
    if (cacheBytes / rowBytes < rows || used / pitch < rows) return;
    if (pitch == rowBytes) {
      RtlCopyMemory(cache, frame, static_cast<SIZE_T>(rowBytes) * rows);
    } else {
      for (ULONG row = 0; row < rows; ++row) {
        RtlCopyMemory(cache + static_cast<SIZE_T>(row) * rowBytes, frame + static_cast<SIZE_T>(row) * pitch, rowBytes);
      }
    }
    m_bLastFrameValid = 1;
  }

  // On a pass with nothing new: writes the kept frame (`width` x `height` pixels of `format`, NV12's chroma after its
  // luma) into `destination` (`destinationBytes`) at `pitch`, with black padding past each row and the alpha bytes as
  // they were kept. True when it did; false, with nothing written, when nothing is kept or the buffer cannot take it.
  bool ResendLastFrame(PUCHAR destination, ULONG destinationBytes, const UCHAR* cache, ULONG cacheBytes, ULONG width,
                       ULONG height, osd::OsdFormat format, ULONG pitch) const {
    if (m_bLastFrameValid == 0) return false;
    return osd::CopyOsdFrame(destination, destinationBytes, cache, cacheBytes, width, height, format, pitch, false);
  }

  // A message frame, ACQUIRE from STOP and RUN from PAUSE: nothing kept is sent again until a new frame was written.
  void ForgetLastFrame() { m_bLastFrameValid = 0; }

  // The work buffer holds a complete copy of the last frame the fill wrote.
  UCHAR m_bLastFrameValid = 0;
};

// The pin's cache: `Family::FrameCache` where the family names one, NoFrameCache otherwise.
template <class Family>
struct FrameCacheChoice {
  using Type = NoFrameCache;
};
template <class Family>
  requires requires { typename Family::FrameCache; }
struct FrameCacheChoice<Family> {
  using Type = typename Family::FrameCache;
};
template <class Family>
using FrameCacheOf = typename FrameCacheChoice<Family>::Type;

}  // namespace forms
