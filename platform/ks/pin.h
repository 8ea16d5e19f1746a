// Pins: created on a filter from a connection request and a data format, stepped through their states, closed.
#pragma once

#include <memory>
#include <vector>

#include "ks.h"
#include "platform/ks/filter.h"
#include "platform/ks/processing_times.h"
#include "platform/ks/reference_clock.h"
#include "platform/ks/stream_queue.h"

namespace platform {

struct FileObject;

struct PinRecord {
  explicit PinRecord(FilterRecord& owner) : bag(owner.control), filter(&owner), queue(*this) {}
  KsObject<KSPIN> ks;
  ObjectBag bag;
  FilterRecord* filter;
  std::vector<uint64_t> format;  // the connection format (8-byte aligned storage)
  StreamQueue queue;
  KSPROCESSPIN processPin{};
  bool processing = false;  // in the filter's set of process pins (ACQUIRE and above); changed under a hold
  PinClockInterface clock;  // the master clock as KsPinGetReferenceClockInterface hands it out
  ProcessingTimeHistogram processingTimes;  // of the frames it delivered with data, filled by its queue
};

PinRecord* PinRecordOf(PKSPIN pin, const char* call);

// Creates a pin on `filter` from a KSPIN_CONNECT followed by its KSDATAFORMAT (`bytes` in all), matching the format
// against the pin's data ranges, and runs its Create dispatch. On success `file` refers to the new pin.
NTSTATUS CreatePin(FilterRecord* filter, const void* connect, ULONG bytes, FileObject* file);
// Steps the pin one state at a time towards `target`, under the filter control mutex. On a failure the pin stays in
// the last state it reached and the failure is returned.
NTSTATUS SetPinState(PinRecord* pin, KSSTATE target);
// Replaces the connection format (KSPROPERTY_CONNECTION_DATAFORMAT set): matched as at creation, with the old format
// passed to SetDataFormat.
NTSTATUS ChangePinFormat(PinRecord* pin, const KSDATAFORMAT* format, ULONG bytes);
// The application closed the pin (`file`): stepped down to STOP, its Close dispatch, its bag freed; the filter
// closes with it when its own handle was closed before.
void ClosePin(PinRecord* pin, FileObject* file);

// Whether a range offered by one side can describe a format or range of the other: equal GUIDs, or a wildcard.
bool GuidsIntersect(const KSDATARANGE& a, const KSDATARANGE& b);

}  // namespace platform
