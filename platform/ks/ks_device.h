// The stand-in class driver's device object: a KSDEVICE with its device mutex, object bag, lower device and the
// filter factories published on it.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "ks.h"
#include "platform/ks/ks_object.h"
#include "platform/ks/object_bag.h"

namespace platform {

struct FactoryRecord;

// Everything the class driver keeps per device. The functional device object's extension holds a pointer to it
// first: that pointer is the device header minidrivers pass to KsFreeObjectCreateItemsByContext.
struct DeviceRecord {
  DeviceRecord() : bag(mutex) {}
  KsObject<KSDEVICE> ks;
  ControlMutex mutex;
  ObjectBag bag;
  PDEVICE_OBJECT lower = nullptr;
  std::mutex treeLock;                    // guards `factories` and each factory's filter list
  std::vector<FactoryRecord*> factories;  // published ones and retired ones that open filters still use
  std::atomic<int> openFiles{0};          // filters, pins and clocks open on the device
  std::atomic<bool> present{true};        // false once the device was surprise-removed
  // The minidriver's Start succeeded and its Stop has not run since: a remove calls Stop first. Touched only by
  // PnP IRPs, which the PnP manager sends one at a time.
  bool stopOwed = false;
};

// Hooks the class driver's AddDevice, PnP and power dispatch into `driver` (called by KsInitializeDriver).
void InstallKsDriver(PDRIVER_OBJECT driver, const KSDEVICE_DESCRIPTOR* descriptor);

PKSDEVICE KsDeviceOfFunctionalDevice(PDEVICE_OBJECT fdo);
DeviceRecord* DeviceRecordOf(PKSDEVICE device);
// The device header of a functional device object's extension, checked.
DeviceRecord* DeviceRecordOfHeader(KSDEVICE_HEADER header, const char* call);
// Whom the verifier charges pool allocated on the device's behalf (its PnP node).
const void* PoolOwnerOfDevice(DeviceRecord* device);

// Fault knob: the next `count` calls of KsAddItemToObjectBag fail with STATUS_INSUFFICIENT_RESOURCES.
void FailNextObjectBagAdds(int count);

}  // namespace platform
