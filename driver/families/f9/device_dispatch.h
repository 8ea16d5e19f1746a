// Board family 9's device-callback table: the one name the dispatcher binds the family's boards to.
#pragma once

#include "driver/common/kernel.h"

namespace family9 {

extern const KSDEVICE_DISPATCH DeviceDispatch;

}  // namespace family9
