// Board family 9's Add: the second-generation Add over its description, and what a channel starts with.
#include "driver/families/f9/device/device.h"
#include "driver/forms/device/second_generation_add.h"

namespace family9 {

NTSTATUS PnpAdd(PKSDEVICE ksDevice, Device::FilterFactoryCreator createFilterFactories) {
  return forms::AddSecondGenerationDevice<Description, Device>(ksDevice, createFilterFactories);
}

// Frames cut as a 1920 x 1080 frame, the shared starting records (a 1920 x 1080 input at 60), the picture controls at
// the values the board is first given.
void Device::OnAddChannel(ULONG ch) {
  SetFrameSplit(ch, Description::kStartWidth, Description::kStartHeight);
  SetMirroredStartControls(ch);
}

}  // namespace family9
