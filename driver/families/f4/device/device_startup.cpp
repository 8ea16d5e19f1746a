// Board family 4's Add: the second-generation Add over its description.
#include "driver/families/f4/device/device.h"
#include "driver/forms/device/second_generation_add.h"

namespace family4 {

NTSTATUS PnpAdd(PKSDEVICE ksDevice, Device::FilterFactoryCreator createFilterFactories) {
  return forms::AddSecondGenerationDevice<Description, Device>(ksDevice, createFilterFactories);
}

// A channel starts with the shared defaults only: its split comes with identification, before the engine runs.
void Device::OnAddChannel(ULONG) {}

}  // namespace family4
