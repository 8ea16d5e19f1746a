// Publishing a family-2 board's capture filters, which the family's Add hands to the device side.
#pragma once

#include "driver/families/f2/device/device.h"

namespace family2 {

// An "HDVideo%d" and an "HDAudio%d" factory for the video input and a "LineIn%d" factory on the line-in model,
// numbered across boards by the board index; STATUS_UNSUCCESSFUL when one cannot be made.
NTSTATUS CreateFilterFactories(Device* device);

}  // namespace family2
