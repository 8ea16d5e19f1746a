// The capture rig's device probes, one per family whose board is simulated.
#include <cstdio>
#include <cstdlib>

#include "driver/dispatch/board_binding.h"
#include "tests/support/device_probe.h"

namespace test_rig {

// Finds a device's probe by comparing the dispatch table recorded at binding with the one each
// family's probe carries. The probes are defined in their families' own sources and gathered in
// one table, which ProbeOf searches. `extern` is needed because a const object at namespace scope
// is otherwise private to its source.
extern const DeviceProbe kFamily1Probe;
extern const DeviceProbe kFamily2Probe;
extern const DeviceProbe kFamily3Probe;
extern const DeviceProbe kFamily4Probe;
extern const DeviceProbe kFamily5Probe;
extern const DeviceProbe kFamily6Probe;
extern const DeviceProbe kFamily7Probe;
extern const DeviceProbe kFamily8Probe;
extern const DeviceProbe kFamily9Probe;

namespace {

// A new family needs an entry here as well as a declaration above; without the entry its devices
// end in the abort below.
const DeviceProbe* const kProbes[] = {&kFamily1Probe, &kFamily2Probe, &kFamily3Probe, &kFamily4Probe,
                                      &kFamily5Probe, &kFamily6Probe, &kFamily7Probe, &kFamily8Probe,
                                      &kFamily9Probe};

}  // namespace

const DeviceProbe& ProbeOf(PKSDEVICE device) {
  const KSDEVICE_DISPATCH* bound = dispatch::FindBoundFamily(device);
  for (const DeviceProbe* probe : kProbes)
    if (probe->dispatch == bound) return *probe;
  std::fprintf(stderr, "capture rig: no device probe for the family this device is bound to\n");
  std::abort();
}

}  // namespace test_rig
