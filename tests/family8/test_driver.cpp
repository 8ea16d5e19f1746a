// A driver that binds every board it is given to family 8's device side: with no filter factories, or with the
// family's own over stand-in video filters.
#include "driver/families/f8/filter_factories.h"
#include "tests/family8/family8_fixture.h"

namespace family8_testing {

PDRIVER_INITIALIZE DriverEntryWith(Factories factories) {
  namespace rig = second_generation_testing;
  using family8::Device;
  if (factories == Factories::kNone) return rig::TestDriver<Device, family8::PnpAdd, rig::NoFactories<Device>>::Entry;
  return rig::TestDriver<Device, family8::PnpAdd, family8::CreateFilterFactories<StandInVideoFilters>>::Entry;
}

}  // namespace family8_testing
