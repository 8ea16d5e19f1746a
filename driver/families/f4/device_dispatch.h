// Board family 4's device-callback table: the one name the dispatcher binds the family's boards to.
#pragma once

#include "driver/common/kernel.h"

namespace family4 {

extern const KSDEVICE_DISPATCH DeviceDispatch;

}  // namespace family4
