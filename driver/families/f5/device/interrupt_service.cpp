// Family 5's interrupt routine: the part-interrupt form over its Device, each video channel's embedded audio taken
// with it.
#include "driver/common/shared_word.h"
#include "driver/families/f5/device/device.h"
#include "driver/forms/device/part_interrupt.h"

namespace family5 {

BOOLEAN InterruptService(PKINTERRUPT, PVOID context) {
  Device& device = *static_cast<Device*>(context);
  return forms::TakePartInterrupt<Description>(device, LoadShared(device.m_nVideoChannels));
}

}  // namespace family5
