// A table of `Count` descriptors (filter, pin, component or name records) made entry by entry at compile time, so
// that a family's descriptor sets are sized by its own counts.
#pragma once

#include "driver/common/kernel.h"

template <class Descriptor, ULONG Count>
struct DescriptorSet {
  Descriptor Entries[Count];

  constexpr Descriptor& operator[](ULONG i) { return Entries[i]; }
  constexpr const Descriptor& operator[](ULONG i) const { return Entries[i]; }
};

// Entry i is make(i).
template <ULONG Count, class Make>
constexpr auto MakeDescriptorSet(Make make) {
  DescriptorSet<decltype(make(ULONG{})), Count> set{};
  for (ULONG i = 0; i < Count; ++i) set.Entries[i] = make(i);
  return set;
}
