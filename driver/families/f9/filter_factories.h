// Publishing a family-9 board's capture filters through the shared numbering: video filter ch takes entry ch of the
// family's four video filter descriptors and is named "HDVideo%d" with n + 1, n = board index x inputs + ch (a
// two-input board at index 0 publishes "HDVideo1" and "HDVideo2"); the board has no audio. The device side removes
// the factories again at stop.
#pragma once

#include "driver/families/f9/device/device.h"
#include "driver/forms/device/filter_factories.h"

namespace family9 {

// An "HDVideo%d" factory per video input of the model, the filters from `VideoFilterSet` (the video side's four
// descriptors); STATUS_UNSUCCESSFUL when one cannot be made.
template <auto& VideoFilterSet>
NTSTATUS CreateFilterFactories(Device* device) {
  return forms::CreateCaptureFilterFactories<Description, forms::VideoOnlyFilters<VideoFilterSet>>(device);
}

}  // namespace family9
