// Pinless video filter descriptors for tests of a family's device side that publish its filter factories without
// its video side: filter ch names its input by component Version ch + 1, as the families' own descriptors do.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/ks_guids.h"
#include "driver/lib/ks/descriptor_set.h"

namespace test_support {

template <ULONG Channels>
inline constexpr auto kStandInVideoComponentIds = MakeDescriptorSet<Channels>([](ULONG ch) {
  return KSCOMPONENTID{ks_guids::kNameFilter, ks_guids::kNameFilter, ks_guids::kNameFilter, ks_guids::kNameFilter,
                       ch + 1, ch + 21};
});

// Writable, as the class driver's descriptors are.
template <ULONG Channels>
constinit DescriptorSet<KSFILTER_DESCRIPTOR, Channels> StandInVideoFilters = MakeDescriptorSet<Channels>([](ULONG ch) {
  KSFILTER_DESCRIPTOR d{};
  d.Version = KSFILTER_DESCRIPTOR_VERSION;
  d.ReferenceGuid = &ks_guids::kNameFilter;
  d.ComponentId = &kStandInVideoComponentIds<Channels>[ch];
  return d;
});

}  // namespace test_support
