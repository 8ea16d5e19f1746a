// A driver that binds every board it is given to family 2's device side on the second-generation life cycle, with
// no filter factories or with the embedded-audio one, as a test chooses.
#include "driver/families/f2/audio/audio_descriptors.h"
#include "tests/family2/family2_fixture.h"

namespace family2_testing {

PDRIVER_INITIALIZE DriverEntryWith(Factories factories) {
  namespace rig = second_generation_testing;
  using family2::Device;
  if (factories == Factories::kNone) return rig::TestDriver<Device, family2::PnpAdd, rig::NoFactories<Device>>::Entry;
  return rig::TestDriver<Device, family2::PnpAdd,
                         rig::EmbeddedAudioFactory<Device, family2::AudioFilterDescriptors>>::Entry;
}

}  // namespace family2_testing
