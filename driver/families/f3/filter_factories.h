// Publishing a family-3 board's capture filters, which the family's Add hands to the device side.
#pragma once

#include "driver/families/f3/device/device.h"

namespace family3 {

// An "HDVideo%d" factory per video input and, on the model with embedded audio, an "HDAudio%d" factory, numbered
// across boards by the board index; STATUS_UNSUCCESSFUL when one cannot be made.
NTSTATUS CreateFilterFactories(Device* device);

}  // namespace family3
