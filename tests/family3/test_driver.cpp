// A driver that binds every board it is given to family 3's device side on the second-generation life cycle, with
// no filter factories, the embedded-audio one alone (on the model with audio), or the family's own, as a test
// chooses.
#include "driver/families/f3/audio/audio_descriptors.h"
#include "driver/families/f3/filter_factories.h"
#include "tests/family3/family3_fixture.h"

namespace family3_testing {
namespace {

namespace rig = second_generation_testing;
using family3::Device;

// The four-input model has no audio, so no audio factory.
NTSTATUS EmbeddedAudioOnItsModel(Device* device) {
  if (device->m_bHasAudio == 0) return STATUS_SUCCESS;
  return rig::EmbeddedAudioFactory<Device, family3::AudioFilterDescriptors>(device);
}

}  // namespace

PDRIVER_INITIALIZE DriverEntryWith(Factories factories) {
  switch (factories) {
    case Factories::kNone: return rig::TestDriver<Device, family3::PnpAdd, rig::NoFactories<Device>>::Entry;
    case Factories::kEmbeddedAudio: return rig::TestDriver<Device, family3::PnpAdd, EmbeddedAudioOnItsModel>::Entry;
    case Factories::kFamily: break;
  }
  return rig::TestDriver<Device, family3::PnpAdd, family3::CreateFilterFactories>::Entry;
}

}  // namespace family3_testing
