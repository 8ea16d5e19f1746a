// The binding list's own operations, used by the driver entry and the forwarding callbacks.
#pragma once

#include "driver/common/kernel.h"

namespace dispatch {

void InitializeBoardBindings();
// The dispatch table of the family `device` is bound to, or NULL. The list lock is held only for the walk.
const KSDEVICE_DISPATCH* FindBoundFamily(PKSDEVICE device);

}  // namespace dispatch
