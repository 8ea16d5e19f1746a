// A driver that binds every board it is given to family 7's device side: with no filter factories, or with the
// family's own over stand-in video filters.
#include "driver/families/f7/filter_factories.h"
#include "tests/family7/family7_fixture.h"

namespace family7_testing {

PDRIVER_INITIALIZE DriverEntryWith(Factories factories) {
  namespace rig = second_generation_testing;
  using family7::Device;
  if (factories == Factories::kNone) return rig::TestDriver<Device, family7::PnpAdd, rig::NoFactories<Device>>::Entry;
  return rig::TestDriver<Device, family7::PnpAdd, family7::CreateFilterFactories<StandInVideoFilters>>::Entry;
}

}  // namespace family7_testing
