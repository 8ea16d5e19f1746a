// Publishing a family-8 board's capture filters through the shared numbering: video filter ch takes entry ch of the
// family's eight video filter descriptors and is named "HDVideo%d" with n + 1, n = ch + 8 x board index; the board has
// no audio. The device side removes the factories again at stop.
#pragma once

#include "driver/families/f8/device/device.h"
#include "driver/forms/device/filter_factories.h"

namespace family8 {

// An "HDVideo%d" factory per video input, the filters from `VideoFilterSet` (the video side's eight descriptors);
// STATUS_UNSUCCESSFUL when one cannot be made.
template <auto& VideoFilterSet>
NTSTATUS CreateFilterFactories(Device* device) {
  return forms::CreateCaptureFilterFactories<Description, forms::VideoOnlyFilters<VideoFilterSet>>(device);
}

}  // namespace family8
