// A driver that binds every board it is given to family 9's device side: with no filter factories, or with the
// family's own over stand-in video filters.
#include "driver/families/f9/filter_factories.h"
#include "tests/family9/family9_fixture.h"

namespace family9_testing {

PDRIVER_INITIALIZE DriverEntryWith(Factories factories) {
  namespace rig = second_generation_testing;
  using family9::Device;
  if (factories == Factories::kNone) return rig::TestDriver<Device, family9::PnpAdd, rig::NoFactories<Device>>::Entry;
  return rig::TestDriver<Device, family9::PnpAdd, family9::CreateFilterFactories<StandInVideoFilters>>::Entry;
}

}  // namespace family9_testing
