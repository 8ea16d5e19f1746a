// Family 4's interrupt routine: the part-interrupt form over its Device, with both inputs' embedded audio.
#include "driver/families/f4/device/device.h"
#include "driver/forms/device/part_interrupt.h"

namespace family4 {

BOOLEAN InterruptService(PKINTERRUPT interrupt, PVOID context) {
  Device& device = *static_cast<Device*>(context);
  return forms::TakePartInterrupt<Description>(device, kEmbeddedAudioChannels);
}

}  // namespace family4
