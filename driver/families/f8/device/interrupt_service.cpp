// Family 8's interrupt routine: the part-interrupt form over its Device, video channels only.
#include "driver/families/f8/device/device.h"
#include "driver/forms/device/part_interrupt.h"

namespace family8 {

BOOLEAN InterruptService(PKINTERRUPT, PVOID context) {
  return forms::TakePartInterrupt<Description>(*static_cast<Device*>(context), 0);
}

}  // namespace family8
