// Board family 2's Add: the second-generation Add over its description, and what a channel starts with.
#include "driver/families/f2/device/device.h"
#include "driver/forms/device/second_generation_add.h"

namespace family2 {

NTSTATUS PnpAdd(PKSDEVICE ksDevice, Device::FilterFactoryCreator createFilterFactories) {
  return forms::AddSecondGenerationDevice<Description, Device>(ksDevice, createFilterFactories);
}

// No half latched yet.
void Device::OnAddChannel(ULONG ch) {
  m_nLatchedPart[ch] = kNoHalfLatched;
}

}  // namespace family2
