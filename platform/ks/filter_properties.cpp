// The class driver's properties of every filter: KSPROPSETID_Pin (pin factories, their ranges and data
// intersection) and KSPROPSETID_General, answered from the filter's current (possibly edited) descriptor.
#include <cstring>
#include <string>

#include "ksmedia.h"
#include "platform/ks/file_objects.h"
#include "platform/ks/filter.h"
#include "platform/ks/pin.h"
#include "platform/ks/property_dispatch.h"

namespace platform {
namespace {

ULONG Align8(ULONG bytes) { return (bytes + 7) & ~7u; }

FilterRecord* FilterOf(PIRP irp) { return FileObjectOfIrp(irp)->filter; }

// Holds the filter control mutex for the life of a request that reads descriptors the minidriver may edit.
class ControlHeld {
 public:
  explicit ControlHeld(FilterRecord* filter) : filter_(filter) { filter_->control.Acquire("KSPROPSETID_Pin"); }
  ~ControlHeld() { filter_->control.Release("KSPROPSETID_Pin"); }

 private:
  FilterRecord* filter_;
};

const KSPIN_DESCRIPTOR_EX* PinOf(FilterRecord* filter, PKSIDENTIFIER request) {
  return PinDescriptorOf(filter->ks.object.Descriptor, reinterpret_cast<PKSP_PIN>(request)->PinId);
}

NTSTATUS PinCTypes(PIRP irp, PKSIDENTIFIER, PVOID data) {
  FilterRecord* filter = FilterOf(irp);
  ControlHeld held(filter);
  const ULONG count = filter->ks.object.Descriptor->PinDescriptorsCount;
  return AnswerBytes(irp, data, &count, sizeof count);
}

NTSTATUS PinCInstances(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  FilterRecord* filter = FilterOf(irp);
  ControlHeld held(filter);
  const KSPIN_DESCRIPTOR_EX* pin = PinOf(filter, request);
  if (pin == nullptr) return STATUS_INVALID_PARAMETER;
  const ULONG id = reinterpret_cast<PKSP_PIN>(request)->PinId;
  KSPIN_CINSTANCES instances{pin->InstancesPossible, 0};
  {
    std::lock_guard<std::mutex> guard(filter->pinsLock);
    if (id < filter->pins.size()) instances.CurrentCount = static_cast<ULONG>(filter->pins[id].size());
  }
  return AnswerBytes(irp, data, &instances, sizeof instances);
}

NTSTATUS PinNecessaryInstances(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  FilterRecord* filter = FilterOf(irp);
  ControlHeld held(filter);
  const KSPIN_DESCRIPTOR_EX* pin = PinOf(filter, request);
  if (pin == nullptr) return STATUS_INVALID_PARAMETER;
  return AnswerBytes(irp, data, &pin->InstancesNecessary, sizeof(ULONG));
}

NTSTATUS PinDataFlow(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  FilterRecord* filter = FilterOf(irp);
  ControlHeld held(filter);
  const KSPIN_DESCRIPTOR_EX* pin = PinOf(filter, request);
  if (pin == nullptr) return STATUS_INVALID_PARAMETER;
  return AnswerBytes(irp, data, &pin->PinDescriptor.DataFlow, sizeof(KSPIN_DATAFLOW));
}

NTSTATUS PinCommunication(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  FilterRecord* filter = FilterOf(irp);
  ControlHeld held(filter);
  const KSPIN_DESCRIPTOR_EX* pin = PinOf(filter, request);
  if (pin == nullptr) return STATUS_INVALID_PARAMETER;
  return AnswerBytes(irp, data, &pin->PinDescriptor.Communication, sizeof(KSPIN_COMMUNICATION));
}

NTSTATUS PinDataRanges(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  FilterRecord* filter = FilterOf(irp);
  ControlHeld held(filter);
  const KSPIN_DESCRIPTOR_EX* pin = PinOf(filter, request);
  if (pin == nullptr) return STATUS_INVALID_PARAMETER;
  std::vector<ItemBytes> ranges;
  for (ULONG i = 0; i < pin->PinDescriptor.DataRangesCount; ++i) {
    const KSDATARANGE* range = pin->PinDescriptor.DataRanges[i];
    if (range != nullptr) ranges.push_back(ItemBytes{range, range->FormatSize});
  }
  return AnswerMultipleItem(irp, data, ranges);
}

// The standard streaming interface and device-I/O medium, which a pin offers when its descriptor lists none.
NTSTATUS AnswerIdentifiers(PIRP irp, PVOID data, ULONG count, const KSIDENTIFIER* list, const GUID& standardSet) {
  KSIDENTIFIER standard{};
  standard.Set = standardSet;
  std::vector<ItemBytes> items;
  if (count == 0 || list == nullptr) items.push_back(ItemBytes{&standard, sizeof standard});
  for (ULONG i = 0; list != nullptr && i < count; ++i) items.push_back(ItemBytes{&list[i], sizeof list[i]});
  return AnswerMultipleItem(irp, data, items);
}

NTSTATUS PinInterfaces(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  FilterRecord* filter = FilterOf(irp);
  ControlHeld held(filter);
  const KSPIN_DESCRIPTOR_EX* pin = PinOf(filter, request);
  if (pin == nullptr) return STATUS_INVALID_PARAMETER;
  return AnswerIdentifiers(irp, data, pin->PinDescriptor.InterfacesCount, pin->PinDescriptor.Interfaces,
                           KSINTERFACESETID_Standard);
}

NTSTATUS PinMediums(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  FilterRecord* filter = FilterOf(irp);
  ControlHeld held(filter);
  const KSPIN_DESCRIPTOR_EX* pin = PinOf(filter, request);
  if (pin == nullptr) return STATUS_INVALID_PARAMETER;
  return AnswerIdentifiers(irp, data, pin->PinDescriptor.MediumsCount, pin->PinDescriptor.Mediums,
                           KSMEDIUMSETID_Standard);
}

NTSTATUS PinCategory(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  FilterRecord* filter = FilterOf(irp);
  ControlHeld held(filter);
  const KSPIN_DESCRIPTOR_EX* pin = PinOf(filter, request);
  if (pin == nullptr) return STATUS_INVALID_PARAMETER;
  if (pin->PinDescriptor.Category == nullptr) return STATUS_NOT_FOUND;
  return AnswerBytes(irp, data, pin->PinDescriptor.Category, sizeof(GUID));
}

// The friendly names Windows registers for the standard pin names and categories (its MediaCategories key).
const char16_t* FriendlyNameOf(const GUID& guid) {
  struct Known {
    const GUID* guid;
    const char16_t* name;
  };
  static const Known kKnown[] = {
      {&PINNAME_VIDEO_CAPTURE, u"Capture"}, {&PINNAME_VIDEO_PREVIEW, u"Preview"}, {&KSCATEGORY_CAPTURE, u"Capture"},
      {&KSCATEGORY_AUDIO, u"Audio"},        {&KSCATEGORY_VIDEO, u"Video"},
  };
  for (const Known& known : kKnown)
    if (std::memcmp(known.guid, &guid, sizeof guid) == 0) return known.name;
  return nullptr;
}

NTSTATUS PinName(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  FilterRecord* filter = FilterOf(irp);
  ControlHeld held(filter);
  const KSPIN_DESCRIPTOR_EX* pin = PinOf(filter, request);
  if (pin == nullptr) return STATUS_INVALID_PARAMETER;
  const GUID* guid = pin->PinDescriptor.Name != nullptr ? pin->PinDescriptor.Name : pin->PinDescriptor.Category;
  const char16_t* name = guid != nullptr ? FriendlyNameOf(*guid) : nullptr;
  if (name == nullptr) return STATUS_NOT_FOUND;
  const std::u16string text(name);
  return AnswerBytes(irp, data, text.c_str(), static_cast<ULONG>((text.size() + 1) * sizeof(char16_t)));
}

// Without an intersect handler: the descriptor's range is the format, its wildcards filled from the caller's range.
NTSTATUS DefaultIntersection(const KSDATARANGE* caller, const KSDATARANGE* range, ULONG bufferBytes, PVOID data,
                             ULONG* dataSize) {
  *dataSize = range->FormatSize;
  if (bufferBytes == 0) return STATUS_BUFFER_OVERFLOW;
  if (bufferBytes < range->FormatSize) return STATUS_BUFFER_TOO_SMALL;
  std::memcpy(data, range, range->FormatSize);
  auto* format = static_cast<KSDATAFORMAT*>(data);
  if (std::memcmp(&format->MajorFormat, &KSDATAFORMAT_TYPE_WILDCARD, sizeof(GUID)) == 0) format->MajorFormat = caller->MajorFormat;
  if (std::memcmp(&format->SubFormat, &KSDATAFORMAT_SUBTYPE_WILDCARD, sizeof(GUID)) == 0) format->SubFormat = caller->SubFormat;
  if (std::memcmp(&format->Specifier, &KSDATAFORMAT_SPECIFIER_WILDCARD, sizeof(GUID)) == 0) format->Specifier = caller->Specifier;
  return STATUS_SUCCESS;
}

// The caller's ranges (a KSMULTIPLE_ITEM after the KSP_PIN) are tried in order against the pin's ranges; the first
// answer other than STATUS_NO_MATCH is the result. Every caller range is checked against the input length before any
// handler sees one.
NTSTATUS PinDataIntersection(PIRP irp, PKSIDENTIFIER request, PVOID data) {
  FilterRecord* filter = FilterOf(irp);
  auto* pinRequest = reinterpret_cast<PKSP_PIN>(request);
  auto* multiple = reinterpret_cast<PKSMULTIPLE_ITEM>(pinRequest + 1);
  const ULONG available = InputLengthOf(irp) - sizeof(KSP_PIN);
  if (multiple->Size < sizeof(KSMULTIPLE_ITEM) || multiple->Size > available) return STATUS_INVALID_PARAMETER;
  std::vector<PKSDATARANGE> callerRanges;
  ULONG offset = sizeof(KSMULTIPLE_ITEM);
  for (ULONG i = 0; i < multiple->Count; ++i) {
    if (offset > multiple->Size || multiple->Size - offset < sizeof(KSDATARANGE)) return STATUS_INVALID_PARAMETER;
    auto* range = reinterpret_cast<PKSDATARANGE>(reinterpret_cast<UCHAR*>(multiple) + offset);
    if (range->FormatSize < sizeof(KSDATARANGE) || range->FormatSize > multiple->Size - offset)
      return STATUS_INVALID_PARAMETER;
    callerRanges.push_back(range);
    offset += Align8(range->FormatSize);
  }
  ControlHeld held(filter);
  const KSPIN_DESCRIPTOR_EX* pin = PinOf(filter, request);
  if (pin == nullptr) return STATUS_INVALID_PARAMETER;
  const ULONG bufferBytes = OutputLengthOf(irp);
  for (PKSDATARANGE caller : callerRanges) {
    for (ULONG i = 0; i < pin->PinDescriptor.DataRangesCount; ++i) {
      PKSDATARANGE range = pin->PinDescriptor.DataRanges[i];
      if (range == nullptr || !GuidsIntersect(*caller, *range)) continue;
      ULONG size = 0;
      NTSTATUS status = pin->IntersectHandler != nullptr
                            ? pin->IntersectHandler(filter->ks.object.Context, irp, pinRequest, caller, range,
                                                    bufferBytes, data, &size)
                            : DefaultIntersection(caller, range, bufferBytes, data, &size);
      if (status == STATUS_NO_MATCH) continue;
      irp->IoStatus.Information = size;
      return status;
    }
  }
  return STATUS_NO_MATCH;
}

NTSTATUS GeneralComponentId(PIRP irp, PKSIDENTIFIER, PVOID data) {
  FilterRecord* filter = FilterOf(irp);
  ControlHeld held(filter);
  const KSCOMPONENTID* id = filter->ks.object.Descriptor->ComponentId;
  if (id == nullptr) return STATUS_NOT_FOUND;
  return AnswerBytes(irp, data, id, sizeof *id);
}

constexpr ULONG kPinRequest = sizeof(KSP_PIN);
const KSPROPERTY_ITEM kPinItems[] = {
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_PIN_CINSTANCES, PinCInstances, kPinRequest, sizeof(KSPIN_CINSTANCES), nullptr,
                           nullptr, 0, nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_PIN_CTYPES, PinCTypes, sizeof(KSPROPERTY), sizeof(ULONG), nullptr, nullptr, 0,
                           nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_PIN_DATAFLOW, PinDataFlow, kPinRequest, sizeof(KSPIN_DATAFLOW), nullptr, nullptr,
                           0, nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_PIN_DATARANGES, PinDataRanges, kPinRequest, 0, nullptr, nullptr, 0, nullptr,
                           nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_PIN_DATAINTERSECTION, PinDataIntersection,
                           kPinRequest + sizeof(KSMULTIPLE_ITEM), 0, nullptr, nullptr, 0, nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_PIN_INTERFACES, PinInterfaces, kPinRequest, 0, nullptr, nullptr, 0, nullptr,
                           nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_PIN_MEDIUMS, PinMediums, kPinRequest, 0, nullptr, nullptr, 0, nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_PIN_COMMUNICATION, PinCommunication, kPinRequest, sizeof(KSPIN_COMMUNICATION),
                           nullptr, nullptr, 0, nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_PIN_NECESSARYINSTANCES, PinNecessaryInstances, kPinRequest, sizeof(ULONG),
                           nullptr, nullptr, 0, nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_PIN_CATEGORY, PinCategory, kPinRequest, sizeof(GUID), nullptr, nullptr, 0,
                           nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_PIN_NAME, PinName, kPinRequest, 0, nullptr, nullptr, 0, nullptr, nullptr, 0),
};

const KSPROPERTY_ITEM kGeneralItems[] = {
    DEFINE_KSPROPERTY_ITEM(KSPROPERTY_GENERAL_COMPONENTID, GeneralComponentId, sizeof(KSPROPERTY),
                           sizeof(KSCOMPONENTID), nullptr, nullptr, 0, nullptr, nullptr, 0),
};

const KSPROPERTY_SET kFilterSets[] = {
    DEFINE_KSPROPERTY_SET(&KSPROPSETID_Pin, SIZEOF_ARRAY(kPinItems), kPinItems, 0, nullptr),
    DEFINE_KSPROPERTY_SET(&KSPROPSETID_General, SIZEOF_ARRAY(kGeneralItems), kGeneralItems, 0, nullptr),
};

const KSAUTOMATION_TABLE kFilterAutomation = {DEFINE_KSAUTOMATION_PROPERTIES(kFilterSets),
                                              DEFINE_KSAUTOMATION_METHODS_NULL, DEFINE_KSAUTOMATION_EVENTS_NULL};

}  // namespace

const KSAUTOMATION_TABLE& FilterClassAutomation() { return kFilterAutomation; }

}  // namespace platform
