// Family 6's interrupt routine: the part-interrupt form over its Device, each video channel's embedded audio taken
// with it (status bit 8 + a for audio channel a, bit 12 included: the board has no line-in).
#include "driver/families/f6/device/device.h"
#include "driver/forms/device/part_interrupt.h"

namespace family6 {

BOOLEAN InterruptService(PKINTERRUPT, PVOID context) {
  Device& device = *static_cast<Device*>(context);
  return forms::TakePartInterrupt<Description>(device, kAudioChannels);
}

}  // namespace family6
