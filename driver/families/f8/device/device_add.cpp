// Board family 8's Add: the second-generation Add over its description, and what a channel starts with.
#include "driver/families/f8/device/device.h"
#include "driver/forms/device/second_generation_add.h"

namespace family8 {

NTSTATUS PnpAdd(PKSDEVICE ksDevice, Device::FilterFactoryCreator createFilterFactories) {
  return forms::AddSecondGenerationDevice<Description, Device>(ksDevice, createFilterFactories);
}

// Frames cut as a 1920 x 1080 frame at 30 frames a second, nothing published yet; the picture controls at the
// values the board is first given.
void Device::OnAddChannel(ULONG ch) {
  SetFrameSplit(ch, Description::kStartWidth, Description::kStartHeight);
  for (ChannelFormat& format : m_ChannelFormat[ch]) {
    format.InputRate = 30;
    format.OutputRate = 0;
  }
  SetMirroredStartControls(ch);
}

}  // namespace family8
