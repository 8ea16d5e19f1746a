// Publishing a board's capture filters, which the family's Add hands to the device side.
#pragma once

#include "driver/families/f1/device/device.h"

namespace family1 {

// Per video input an "HDVideo%d" and an "HDAudio%d" factory and a "LineIn%d" factory for the board's line input,
// numbered across boards by the board index; STATUS_UNSUCCESSFUL when one cannot be made.
NTSTATUS CreateFilterFactories(Device* device);

}  // namespace family1
