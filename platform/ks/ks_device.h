// The stand-in class driver's device object: a KSDEVICE with its device mutex, object bag and lower device.
#pragma once

#include "ks.h"
#include "platform/ks/object_bag.h"

namespace platform {

// Hooks the class driver's AddDevice, PnP and power dispatch into `driver` (called by KsInitializeDriver).
void InstallKsDriver(PDRIVER_OBJECT driver, const KSDEVICE_DESCRIPTOR* descriptor);

PKSDEVICE KsDeviceOfFunctionalDevice(PDEVICE_OBJECT fdo);
// The mutex KsAcquireDevice takes; object bags of the device check it is held.
DeviceMutex& DeviceMutexOf(PKSDEVICE device);

// Fault knob: the next `count` calls of KsAddItemToObjectBag fail with STATUS_INSUFFICIENT_RESOURCES.
void FailNextObjectBagAdds(int count);

}  // namespace platform
