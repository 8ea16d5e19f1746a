// The pool tags of a family's video filter and pins, and the log texts every family's video forms write alike; a
// family's video description derives from both and adds the texts it writes its own way.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_tag.h"

namespace forms {

// `PinFormatTag` and `PinBufferTag` tag a pin's format copy and its message-frame buffer (0: untagged).
template <ULONG PinFormatTag, ULONG PinBufferTag>
struct VideoPoolTags {
  static constexpr ULONG kFilterContextTag = PoolTag("KCNw");
  static constexpr ULONG kDescriptorEditTag = PoolTag("Zqvh");  // Match Input's copies of the descriptors
  static constexpr ULONG kPinTag = PoolTag("KCNw");
  static constexpr ULONG kPinDescriptorTag = PoolTag("ShCa");  // a pin's copy of its descriptor and framing
  static constexpr ULONG kPinFormatTag = PinFormatTag;
  static constexpr ULONG kPinBufferTag = PinBufferTag;
};

struct SharedVideoLogTexts {
  static constexpr char kLogAcquired[] = "[ZR]ACQUIRE [%d] Id=%u ref=%ld VideoInfoIndex=%d Active=%d";
  static constexpr char kLogAcquireFailed[] = "[ZR]ACQUIRE alloc failed pinId=%u ref=%ld idx=%d ret=%d";
  static constexpr char kLogFilterDrainTimeout[] = "[ZR][LIFE][WARN] Filter destructor drain timeout inProcess=%ld";
};

// The pin Stop's texts of the boards whose pins take the standard-definition state steps (SdPinStates and
// SinglePinStates).
struct SdPinLogTexts {
  static constexpr char kLogRefCountNegative[] = "ERROR: VideoPinRefCount negative! pinId=%u ref=%ld";
  static constexpr char kLogStopIgnored[] = "CVideoCapturePin::Stop ignored pinId=%u counted=%d decDone=%d currRef=%ld";
  static constexpr char kLogStopDrainTimeout[] =
      "[ZR][LIFE][WARN] Stop drain timeout pinId=%u ref=%ld videoIndex=%d inProcess=%ld - skip RleaseVideoBuffer\n";
};

}  // namespace forms
