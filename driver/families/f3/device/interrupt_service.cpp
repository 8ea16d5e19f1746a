// Family 3's interrupt routine: the part-interrupt form over its Device, the one-input model's embedded audio its
// only audio channel.
#include "driver/common/shared_word.h"
#include "driver/families/f3/device/device.h"
#include "driver/forms/device/part_interrupt.h"

namespace family3 {

BOOLEAN InterruptService(PKINTERRUPT interrupt, PVOID context) {
  Device& device = *static_cast<Device*>(context);
  return forms::TakePartInterrupt<Description>(device, LoadShared(device.m_bHasAudio) > 0 ? 1 : 0);
}

}  // namespace family3
