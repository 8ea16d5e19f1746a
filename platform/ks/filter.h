// Filters: a factory's instance opened by an application, with its control mutex, bag, pins and processing.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "ks.h"
#include "platform/ks/filter_factory.h"
#include "platform/ks/processing.h"

namespace platform {

struct FileObject;
struct PinRecord;

struct FilterRecord {
  explicit FilterRecord(DeviceRecord& owner) : bag(control), device(&owner), processing(*this) {}
  KsObject<KSFILTER> ks;
  ControlMutex control;  // the filter control mutex: filter and pin bags, creation, closing, state changes
  ObjectBag bag;
  DeviceRecord* device;
  FactoryRecord* factory = nullptr;
  std::mutex pinsLock;                       // guards `pins`; never held across a minidriver call
  std::vector<std::vector<PinRecord*>> pins;  // the open pins of each pin id
  FilterProcessing processing;
  // KsFilterAttemptProcessing calls the minidriver made on the filter (the class driver's own attempts not counted),
  // so that tests can count a minidriver's attempts also where no pass can run.
  std::atomic<int> minidriverAttempts{0};
  bool handleOpen = true;  // the application's filter handle; with no pins left, its closing closes the filter
  bool closing = false;    // the filter is being closed (set once, under pinsLock)
};

FilterRecord* FilterRecordOf(PKSFILTER filter, const char* call);

// The pin descriptor `pinId` of a filter descriptor, stepping by PinDescriptorSize; nullptr when out of range.
const KSPIN_DESCRIPTOR_EX* PinDescriptorOf(const KSFILTER_DESCRIPTOR* descriptor, ULONG pinId);

// Opens a filter of the factory published under `referenceString` on `device`: the filter's Create dispatch runs
// with the control mutex held. On success `file` refers to the new filter.
NTSTATUS CreateFilter(DeviceRecord* device, const std::u16string& referenceString, FileObject* file);
// The application closed its handle: the filter closes now, or with its last pin.
void CloseFilterHandle(FilterRecord* filter);
// A pin of the filter closed: closes the filter when its handle was closed before.
void CloseFilterIfUnused(FilterRecord* filter);

}  // namespace platform
