// Board family 6's Add: the second-generation Add over its description, and what a channel starts with.
#include "driver/families/f6/device/device.h"
#include "driver/forms/device/second_generation_add.h"

namespace family6 {

NTSTATUS PnpAdd(PKSDEVICE ksDevice, Device::FilterFactoryCreator createFilterFactories) {
  return forms::AddSecondGenerationDevice<Description, Device>(ksDevice, createFilterFactories);
}

// Until an input is taken a channel's frames are cut as a 1920 x 1080 frame.
void Device::OnAddChannel(ULONG ch) { SetFrameSplit(ch, kStartWidth, kStartHeight); }

}  // namespace family6
