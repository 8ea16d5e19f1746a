// The test minidriver's entry point and what kernel-side tests reach of its devices.
#pragma once

#include <ntddk.h>
#include <ks.h>

namespace ks_test {

NTSTATUS TestDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);
// The filter factory the device's Start created (nullptr once the device forgot it).
PKSFILTERFACTORY FactoryOf(PKSDEVICE device);
void ForgetFactory(PKSDEVICE device);

}  // namespace ks_test
