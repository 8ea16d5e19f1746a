// A pin handle's processing times, from the class driver's file behind it.
#include "platform/user/pin_processing_times.h"

#include "platform/user/ks_files.h"

namespace platform::user {

std::optional<ProcessingTimes> PinProcessingTimes(HANDLE pin) {
  const std::shared_ptr<KsFile> file = Reference<KsFile>(pin, ObjectKind::kFile);
  ProcessingTimes times;
  if (file == nullptr || !KsPinProcessingTimes(file->id, &times)) return std::nullopt;
  return times;
}

}  // namespace platform::user
