// Board family 8's device-callback table: the one name the dispatcher binds the family's boards to.
#pragma once

#include "driver/common/kernel.h"

namespace family8 {

extern const KSDEVICE_DISPATCH DeviceDispatch;

}  // namespace family8
