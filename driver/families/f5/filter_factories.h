// Publishing a family-5 board's capture filters, which the family's Add hands to the device side.
#pragma once

#include "driver/families/f5/device/device.h"

namespace family5 {

// An "HDVideo%d" and an "HDAudio%d" factory per video input, numbered across boards by the board index;
// STATUS_UNSUCCESSFUL when one cannot be made.
NTSTATUS CreateFilterFactories(Device* device);

}  // namespace family5
