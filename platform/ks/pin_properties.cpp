// The class driver's properties of every pin (KSPROPSETID_Connection, KSPROPSETID_Stream's master clock,
// KSPROPSETID_StreamInterface) and of clock objects (KSPROPSETID_Clock).
#include <cstring>

#include "platform/ks/file_objects.h"
#include "platform/ks/pin.h"
#include "platform/ks/property_dispatch.h"

namespace platform {
namespace {

PinRecord* PinOf(PIRP irp) { return FileObjectOfIrp(irp)->pin; }

NTSTATUS GetState(PIRP irp, PKSIDENTIFIER, PVOID data) {
  const KSSTATE state = PinOf(irp)->ks.object.DeviceState;
  return AnswerBytes(irp, data, &state, sizeof state);
}

NTSTATUS SetState(PIRP irp, PKSIDENTIFIER, PVOID data) {
  // The caller's word is read as a number first: only the four states are KSSTATE values.
  ULONG requested;
  std::memcpy(&requested, data, sizeof requested);
  if (requested > KSSTATE_RUN) return STATUS_INVALID_PARAMETER;
  return SetPinState(PinOf(irp), static_cast<KSSTATE>(requested));
}

NTSTATUS GetDataFormat(PIRP irp, PKSIDENTIFIER, PVOID data) {
  PinRecord* pin = PinOf(irp);
  pin->filter->control.Acquire("KSPROPERTY_CONNECTION_DATAFORMAT");
  NTSTATUS status = AnswerBytes(irp, data, pin->ks.object.ConnectionFormat, pin->ks.object.ConnectionFormat->FormatSize);
  pin->filter->control.Release("KSPROPERTY_CONNECTION_DATAFORMAT");
  return status;
}

NTSTATUS SetDataFormat(PIRP irp, PKSIDENTIFIER, PVOID data) {
  return ChangePinFormat(PinOf(irp), static_cast<const KSDATAFORMAT*>(data), OutputLengthOf(irp));
}

NTSTATUS GetAllocatorFraming(PIRP irp, PKSIDENTIFIER, PVOID data) {
  PinRecord* pin = PinOf(irp);
  pin->filter->control.Acquire("KSPROPERTY_CONNECTION_ALLOCATORFRAMING_EX");
  const KSALLOCATOR_FRAMING_EX* framing = pin->ks.object.Descriptor->AllocatorFraming;
  NTSTATUS status = STATUS_NOT_FOUND;
  if (framing != nullptr) {
    const ULONG items = framing->CountItems != 0 ? framing->CountItems : 1;
    status = AnswerBytes(irp, data, framing,
                         static_cast<ULONG>(offsetof(KSALLOCATOR_FRAMING_EX, FramingItem) + items * sizeof(KS_FRAMING_ITEM)));
  }
  pin->filter->control.Release("KSPROPERTY_CONNECTION_ALLOCATORFRAMING_EX");
  return status;
}

// A clock handle becomes the pin's master clock; a NULL handle takes it away.
NTSTATUS SetMasterClock(PIRP irp, PKSIDENTIFIER, PVOID data) {
  HANDLE handle;
  std::memcpy(&handle, data, sizeof handle);
  PinRecord* pin = PinOf(irp);
  if (handle == nullptr) {
    pin->clock.Assign(nullptr);
    return STATUS_SUCCESS;
  }
  FileObject* clock = ResolveApplicationHandle(handle);
  if (clock == nullptr || clock->kind != FileKind::kClock) return STATUS_INVALID_HANDLE;
  pin->clock.Assign(clock->clock);
  return STATUS_SUCCESS;
}

NTSTATUS GetHeaderSize(PIRP irp, PKSIDENTIFIER, PVOID data) {
  const ULONG size = PinOf(irp)->ks.object.StreamHeaderSize;
  const ULONG answer = size != 0 ? size : static_cast<ULONG>(sizeof(KSSTREAM_HEADER));
  return AnswerBytes(irp, data, &answer, sizeof answer);
}

const KSPROPERTY_ITEM kConnectionItems[] = {
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_CONNECTION_STATE, GetState, sizeof(KSPROPERTY), sizeof(KSSTATE), SetState,
                           nullptr, 0, nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_CONNECTION_DATAFORMAT, GetDataFormat, sizeof(KSPROPERTY), 0, SetDataFormat,
                           nullptr, 0, nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_CONNECTION_ALLOCATORFRAMING_EX, GetAllocatorFraming, sizeof(KSPROPERTY), 0,
                           nullptr, nullptr, 0, nullptr, nullptr, 0),
};

const KSPROPERTY_ITEM kStreamItems[] = {
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_STREAM_MASTERCLOCK, nullptr, sizeof(KSPROPERTY), sizeof(HANDLE), SetMasterClock,
                           nullptr, 0, nullptr, nullptr, 0),
};

const KSPROPERTY_ITEM kStreamInterfaceItems[] = {
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_STREAMINTERFACE_HEADERSIZE, GetHeaderSize, sizeof(KSPROPERTY), sizeof(ULONG),
                           nullptr, nullptr, 0, nullptr, nullptr, 0),
};

const KSPROPERTY_SET kPinSets[] = {
    DEFINE_KSPROPERTY_SET(&KSPROPSETID_Connection, SIZEOF_ARRAY(kConnectionItems), kConnectionItems, 0, nullptr),
    DEFINE_KSPROPERTY_SET(&KSPROPSETID_Stream, SIZEOF_ARRAY(kStreamItems), kStreamItems, 0, nullptr),
    DEFINE_KSPROPERTY_SET(&KSPROPSETID_StreamInterface, SIZEOF_ARRAY(kStreamInterfaceItems), kStreamInterfaceItems, 0,
                          nullptr),
};

const KSAUTOMATION_TABLE kPinAutomation = {DEFINE_KSAUTOMATION_PROPERTIES(kPinSets), DEFINE_KSAUTOMATION_METHODS_NULL,
                                           DEFINE_KSAUTOMATION_EVENTS_NULL};

// Clock objects.
LONGLONG ClockTime(PIRP irp) { return FileObjectOfIrp(irp)->clock->Time(); }

NTSTATUS GetClockTime(PIRP irp, PKSIDENTIFIER, PVOID data) {
  const LONGLONG time = ClockTime(irp);
  return AnswerBytes(irp, data, &time, sizeof time);
}

NTSTATUS GetCorrelatedTime(PIRP irp, PKSIDENTIFIER, PVOID data) {
  const LONGLONG time = ClockTime(irp);
  const KSCORRELATED_TIME correlated{time, time};  // the default clock runs on the system's own clock
  return AnswerBytes(irp, data, &correlated, sizeof correlated);
}

NTSTATUS GetResolution(PIRP irp, PKSIDENTIFIER, PVOID data) {
  const KSRESOLUTION resolution{1, 0};
  return AnswerBytes(irp, data, &resolution, sizeof resolution);
}

NTSTATUS GetClockState(PIRP irp, PKSIDENTIFIER, PVOID data) {
  const KSSTATE state = KSSTATE_RUN;
  return AnswerBytes(irp, data, &state, sizeof state);
}

const KSPROPERTY_ITEM kClockItems[] = {
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_CLOCK_TIME, GetClockTime, sizeof(KSPROPERTY), sizeof(LONGLONG), nullptr, nullptr,
                           0, nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_CLOCK_PHYSICALTIME, GetClockTime, sizeof(KSPROPERTY), sizeof(LONGLONG), nullptr,
                           nullptr, 0, nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_CLOCK_CORRELATEDTIME, GetCorrelatedTime, sizeof(KSPROPERTY),
                           sizeof(KSCORRELATED_TIME), nullptr, nullptr, 0, nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_CLOCK_CORRELATEDPHYSICALTIME, GetCorrelatedTime, sizeof(KSPROPERTY),
                           sizeof(KSCORRELATED_TIME), nullptr, nullptr, 0, nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_CLOCK_RESOLUTION, GetResolution, sizeof(KSPROPERTY), sizeof(KSRESOLUTION),
                           nullptr, nullptr, 0, nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_CLOCK_STATE, GetClockState, sizeof(KSPROPERTY), sizeof(KSSTATE), nullptr,
                           nullptr, 0, nullptr, nullptr, 0),
};

const KSPROPERTY_SET kClockSets[] = {
    DEFINE_KSPROPERTY_SET(&KSPROPSETID_Clock, SIZEOF_ARRAY(kClockItems), kClockItems, 0, nullptr),
};

const KSAUTOMATION_TABLE kClockAutomation = {DEFINE_KSAUTOMATION_PROPERTIES(kClockSets),
                                             DEFINE_KSAUTOMATION_METHODS_NULL, DEFINE_KSAUTOMATION_EVENTS_NULL};

}  // namespace

const KSAUTOMATION_TABLE& PinClassAutomation() { return kPinAutomation; }
const KSAUTOMATION_TABLE& ClockClassAutomation() { return kClockAutomation; }

}  // namespace platform
