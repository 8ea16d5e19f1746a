// Family 9's interrupt routine: the part-interrupt form over its Device, video channels of the model only.
#include "driver/families/f9/device/device.h"
#include "driver/forms/device/part_interrupt.h"

namespace family9 {

BOOLEAN InterruptService(PKINTERRUPT, PVOID context) {
  return forms::TakePartInterrupt<Description>(*static_cast<Device*>(context), 0);
}

}  // namespace family9
