// Pins: connection checks, format matching against the data ranges, the Create, SetDataFormat, SetDeviceState and
// Close dispatches, and the process-pin and queue bookkeeping of each state step.
#include "platform/ks/pin.h"

#include <cstring>

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/irql.h"
#include "platform/ks/file_objects.h"

namespace platform {
namespace {

bool IsWildcard(const GUID& g) { return std::memcmp(&g, &KSDATAFORMAT_TYPE_WILDCARD, sizeof g) == 0; }
bool GuidsMatch(const GUID& a, const GUID& b) {
  return IsWildcard(a) || IsWildcard(b) || std::memcmp(&a, &b, sizeof a) == 0;
}
bool IdentifiersEqual(const KSIDENTIFIER& a, const KSIDENTIFIER& b) {
  return std::memcmp(&a.Set, &b.Set, sizeof a.Set) == 0 && a.Id == b.Id;
}

const KSPIN_DISPATCH* DispatchOf(PinRecord* pin) { return pin->ks.object.Descriptor->Dispatch; }

// An interface or medium the descriptor offers; the standard one when it lists none.
bool Offered(const KSIDENTIFIER& wanted, ULONG count, const KSIDENTIFIER* list, const GUID& standardSet) {
  if (count == 0 || list == nullptr) return std::memcmp(&wanted.Set, &standardSet, sizeof(GUID)) == 0 && wanted.Id == 0;
  for (ULONG i = 0; i < count; ++i)
    if (IdentifiersEqual(wanted, list[i])) return true;
  return false;
}

// Tries the pin's data ranges in order: the first range whose GUIDs fit the connection format and that the pin's
// SetDataFormat accepts (or the first that fits, without a SetDataFormat) wins. STATUS_NO_MATCH from the dispatch
// moves on to the next range; any other failure ends the search.
NTSTATUS MatchFormat(PinRecord* pin, PKSDATAFORMAT oldFormat) {
  const KSPIN_DESCRIPTOR& descriptor = pin->ks.object.Descriptor->PinDescriptor;
  const KSPIN_DISPATCH* dispatch = DispatchOf(pin);
  for (ULONG i = 0; i < descriptor.DataRangesCount; ++i) {
    const KSDATARANGE* range = descriptor.DataRanges[i];
    if (range == nullptr || !GuidsIntersect(*range, *pin->ks.object.ConnectionFormat)) continue;
    if (dispatch == nullptr || dispatch->SetDataFormat == nullptr) return STATUS_SUCCESS;
    NTSTATUS status = dispatch->SetDataFormat(&pin->ks.object, oldFormat, nullptr, range, nullptr);
    if (status != STATUS_NO_MATCH) return status;
  }
  return STATUS_NO_MATCH;
}

void StoreFormat(PinRecord* pin, const KSDATAFORMAT* format, ULONG bytes) {
  pin->format.assign((bytes + 7) / 8, 0);
  std::memcpy(pin->format.data(), format, bytes);
  pin->ks.object.ConnectionFormat = reinterpret_cast<PKSDATAFORMAT>(pin->format.data());
}

// The bookkeeping of a state step the minidriver accepted (or that closing forces). The change of the process-pin
// set and the queue's flush happen while no processing pass runs.
void ApplyStep(PinRecord* pin, KSSTATE from, KSSTATE to) {
  FilterProcessing& processing = pin->filter->processing;
  processing.Hold();
  pin->ks.object.DeviceState = to;
  if (from == KSSTATE_STOP && to == KSSTATE_ACQUIRE) pin->processing = true;
  if (to == KSSTATE_STOP) pin->processing = false;
  if (from == KSSTATE_PAUSE && to == KSSTATE_ACQUIRE) pin->queue.CancelAll();
  processing.Release();
}

void DestroyPin(PinRecord* pin) {
  pin->ks.header.magic = 0;
  delete pin;
}

}  // namespace

bool GuidsIntersect(const KSDATARANGE& a, const KSDATARANGE& b) {
  return GuidsMatch(a.MajorFormat, b.MajorFormat) && GuidsMatch(a.SubFormat, b.SubFormat) &&
         GuidsMatch(a.Specifier, b.Specifier);
}

PinRecord* PinRecordOf(PKSPIN pin, const char* call) { return KsRecordOf<PinRecord>(pin, KsObjectKind::kPin, call); }

NTSTATUS CreatePin(FilterRecord* filter, const void* request, ULONG bytes, FileObject* file) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "KsCreatePin");
  if (request == nullptr || bytes < sizeof(KSPIN_CONNECT) + sizeof(KSDATAFORMAT)) return STATUS_INVALID_PARAMETER;
  KSPIN_CONNECT connect;
  std::memcpy(&connect, request, sizeof connect);
  const auto* formatBytes = static_cast<const UCHAR*>(request) + sizeof(KSPIN_CONNECT);
  KSDATAFORMAT header;
  std::memcpy(&header, formatBytes, sizeof header);
  if (header.FormatSize < sizeof(KSDATAFORMAT) || header.FormatSize > bytes - sizeof(KSPIN_CONNECT))
    return STATUS_INVALID_PARAMETER;
  if (connect.PinToHandle != nullptr) return STATUS_NOT_SUPPORTED;  // pin-to-pin connections are not modelled

  filter->control.Acquire("pin create");
  const KSPIN_DESCRIPTOR_EX* descriptor = PinDescriptorOf(filter->ks.object.Descriptor, connect.PinId);
  NTSTATUS status = STATUS_SUCCESS;
  if (descriptor == nullptr) status = STATUS_INVALID_PARAMETER;
  else if (descriptor->PinDescriptor.Communication == KSPIN_COMMUNICATION_NONE ||
           descriptor->PinDescriptor.Communication == KSPIN_COMMUNICATION_BRIDGE)
    status = STATUS_INVALID_DEVICE_REQUEST;
  else if (!Offered(connect.Interface, descriptor->PinDescriptor.InterfacesCount, descriptor->PinDescriptor.Interfaces,
                    KSINTERFACESETID_Standard) ||
           !Offered(connect.Medium, descriptor->PinDescriptor.MediumsCount, descriptor->PinDescriptor.Mediums,
                    KSMEDIUMSETID_Standard))
    status = STATUS_NO_MATCH;
  else {
    std::lock_guard<std::mutex> guard(filter->pinsLock);
    if (filter->pins.size() <= connect.PinId) filter->pins.resize(connect.PinId + 1);
    if (filter->pins[connect.PinId].size() >= descriptor->InstancesPossible) status = STATUS_DEVICE_BUSY;
  }
  if (!NT_SUCCESS(status)) {
    filter->control.Release("pin create");
    return status;
  }

  auto* pin = new PinRecord(*filter);
  InitKsObject(pin->ks, KsObjectKind::kPin, &filter->ks.header, &filter->control, pin);
  KSPIN& ks = pin->ks.object;
  StoreFormat(pin, reinterpret_cast<const KSDATAFORMAT*>(formatBytes), header.FormatSize);
  ks.Descriptor = descriptor;
  ks.Bag = &pin->bag;
  ks.Context = filter->ks.object.Context;
  ks.Id = connect.PinId;
  ks.Communication = KSPIN_COMMUNICATION_SINK;
  ks.ConnectionIsExternal = TRUE;
  ks.ConnectionInterface = connect.Interface;
  ks.ConnectionMedium = connect.Medium;
  ks.ConnectionPriority = connect.Priority;
  ks.DataFlow = descriptor->PinDescriptor.DataFlow;
  ks.DeviceState = KSSTATE_STOP;
  ks.ResetState = KSRESET_END;
  ks.ClientState = KSSTATE_STOP;
  pin->processPin.Pin = &pin->ks.object;
  file->filter = filter;
  file->pin = pin;

  status = MatchFormat(pin, nullptr);
  const KSPIN_DISPATCH* dispatch = DispatchOf(pin);
  if (NT_SUCCESS(status) && dispatch != nullptr && dispatch->Create != nullptr) {
    ClassIrp irp(IRP_MJ_CREATE, file);
    status = irp.get() != nullptr ? dispatch->Create(&pin->ks.object, irp.get()) : STATUS_INSUFFICIENT_RESOURCES;
  }
  if (NT_SUCCESS(status)) {
    std::lock_guard<std::mutex> guard(filter->pinsLock);
    filter->pins[connect.PinId].push_back(pin);
  } else {
    pin->bag.FreeAll();
  }
  filter->control.Release("pin create");
  if (NT_SUCCESS(status)) return STATUS_SUCCESS;
  file->pin = nullptr;
  DestroyPin(pin);
  return status;
}

NTSTATUS SetPinState(PinRecord* pin, KSSTATE target) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "KSPROPERTY_CONNECTION_STATE");
  if (target < KSSTATE_STOP || target > KSSTATE_RUN) return STATUS_INVALID_PARAMETER;
  FilterRecord* filter = pin->filter;
  NTSTATUS status = STATUS_SUCCESS;
  filter->control.Acquire("pin state change");
  KSPIN& ks = pin->ks.object;
  ks.ClientState = target;
  while (ks.DeviceState != target) {
    const KSSTATE from = ks.DeviceState;
    const KSSTATE to = static_cast<KSSTATE>(from < target ? from + 1 : from - 1);
    const KSPIN_DISPATCH* dispatch = DispatchOf(pin);
    status = dispatch != nullptr && dispatch->SetDeviceState != nullptr ? dispatch->SetDeviceState(&ks, to, from)
                                                                         : STATUS_SUCCESS;
    if (status == STATUS_PENDING)
      BugCheck(kPlatformMisuse, "SetDeviceState dispatch", "a state change may not return STATUS_PENDING");
    if (!NT_SUCCESS(status)) break;
    ApplyStep(pin, from, to);
  }
  ks.ClientState = ks.DeviceState;
  const bool initiates = (ks.Descriptor->Flags & KSPIN_FLAG_DO_NOT_INITIATE_PROCESSING) == 0 &&
                         ks.DeviceState >= KSSTATE_PAUSE;
  filter->control.Release("pin state change");
  if (initiates) filter->processing.Attempt(TRUE);
  return status;
}

NTSTATUS ChangePinFormat(PinRecord* pin, const KSDATAFORMAT* format, ULONG bytes) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "KSPROPERTY_CONNECTION_DATAFORMAT");
  if (bytes < sizeof(KSDATAFORMAT) || format->FormatSize < sizeof(KSDATAFORMAT) || format->FormatSize > bytes)
    return STATUS_INVALID_PARAMETER;
  FilterRecord* filter = pin->filter;
  filter->control.Acquire("pin format change");
  NTSTATUS status;
  if ((pin->ks.object.Descriptor->Flags & KSPIN_FLAG_FIXED_FORMAT) != 0) {
    status = STATUS_INVALID_DEVICE_REQUEST;
  } else {
    std::vector<uint64_t> old = std::move(pin->format);
    StoreFormat(pin, format, format->FormatSize);
    status = MatchFormat(pin, reinterpret_cast<PKSDATAFORMAT>(old.data()));
    if (!NT_SUCCESS(status)) {
      pin->format = std::move(old);
      pin->ks.object.ConnectionFormat = reinterpret_cast<PKSDATAFORMAT>(pin->format.data());
    }
  }
  filter->control.Release("pin format change");
  return status;
}

void ClosePin(PinRecord* pin, FileObject* file) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "CloseHandle on a pin");
  FilterRecord* filter = pin->filter;
  filter->control.Acquire("pin close");
  KSPIN& ks = pin->ks.object;
  // Closing steps a running pin down to STOP; the minidriver cannot refuse.
  while (ks.DeviceState != KSSTATE_STOP) {
    const KSSTATE from = ks.DeviceState;
    const KSSTATE to = static_cast<KSSTATE>(from - 1);
    const KSPIN_DISPATCH* dispatch = DispatchOf(pin);
    if (dispatch != nullptr && dispatch->SetDeviceState != nullptr) dispatch->SetDeviceState(&ks, to, from);
    ApplyStep(pin, from, to);
  }
  ks.ClientState = KSSTATE_STOP;
  const KSPIN_DISPATCH* dispatch = DispatchOf(pin);
  if (dispatch != nullptr && dispatch->Close != nullptr) {
    ClassIrp irp(IRP_MJ_CLOSE, file);
    if (irp.get() != nullptr) dispatch->Close(&ks, irp.get());
  }
  filter->processing.Hold();
  {
    std::lock_guard<std::mutex> guard(filter->pinsLock);
    std::erase(filter->pins[ks.Id], pin);
  }
  pin->queue.CancelAll();
  filter->processing.Release();
  if (pin->clock.Outstanding() != 0)
    BugCheck(kDriverVerifierDetectedViolation, "pin close",
             "the minidriver still holds references to the pin's reference clock interface",
             pin->clock.Outstanding());
  pin->bag.FreeAll();
  filter->control.Release("pin close");
  DestroyPin(pin);
  CloseFilterIfUnused(filter);
}

}  // namespace platform
