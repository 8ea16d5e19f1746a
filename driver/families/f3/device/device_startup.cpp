// Board family 3's Add: the second-generation Add over its description, and what a channel starts with.
#include "driver/families/f3/device/device.h"
#include "driver/families/f3/device/start_split.h"
#include "driver/forms/device/second_generation_add.h"

namespace family3 {

NTSTATUS PnpAdd(PKSDEVICE ksDevice, Device::FilterFactoryCreator createFilterFactories) {
  return forms::AddSecondGenerationDevice<Description, Device>(ksDevice, createFilterFactories);
}

// Until an input is taken a channel's frames are cut as a 720 x 480 frame.
void Device::OnAddChannel(ULONG ch) {
  SetFrameSplit(ch, kStartWidth, kStartHeight);
}

}  // namespace family3
