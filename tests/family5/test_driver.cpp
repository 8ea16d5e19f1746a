// A driver that binds every board it is given to family 5's device side on the second-generation life cycle, with
// no filter factories or the family's own, as a test chooses.
#include "driver/families/f5/filter_factories.h"
#include "tests/family5/family5_fixture.h"

namespace family5_testing {

PDRIVER_INITIALIZE DriverEntryWith(Factories factories) {
  namespace rig = second_generation_testing;
  using family5::Device;
  if (factories == Factories::kNone) return rig::TestDriver<Device, family5::PnpAdd, rig::NoFactories<Device>>::Entry;
  return rig::TestDriver<Device, family5::PnpAdd, family5::CreateFilterFactories>::Entry;
}

}  // namespace family5_testing
