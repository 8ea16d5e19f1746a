// Property requests: capture, item lookup across automation tables, size checks, basic support, answer helpers.
#include "platform/ks/property_dispatch.h"

#include <cstring>
#include <memory>

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/irql.h"
#include "platform/ks/file_objects.h"
#include "platform/ks/filter.h"
#include "platform/ks/pin.h"

namespace platform {
namespace {

constexpr ULONG kRequestKinds = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT |
                                KSPROPERTY_TYPE_DEFAULTVALUES | KSPROPERTY_TYPE_SETSUPPORT;

ULONG Align8(ULONG bytes) { return (bytes + 7) & ~7u; }

struct Lookup {
  bool setFound = false;
  const KSPROPERTY_ITEM* item = nullptr;
};

// The item in the first table whose set holds it; a table that has the set but not the item defers to the next.
Lookup FindItem(const KSAUTOMATION_TABLE* const* tables, size_t count, const KSPROPERTY& request) {
  Lookup found;
  for (size_t t = 0; t < count && found.item == nullptr; ++t) {
    const KSAUTOMATION_TABLE* table = tables[t];
    if (table == nullptr) continue;
    const ULONG stride = table->PropertyItemSize != 0 ? table->PropertyItemSize : sizeof(KSPROPERTY_ITEM);
    for (ULONG s = 0; s < table->PropertySetsCount && found.item == nullptr; ++s) {
      const KSPROPERTY_SET& set = table->PropertySets[s];
      if (set.Set == nullptr || std::memcmp(set.Set, &request.Set, sizeof(GUID)) != 0) continue;
      found.setFound = true;
      for (ULONG i = 0; i < set.PropertiesCount; ++i) {
        auto* item = reinterpret_cast<const KSPROPERTY_ITEM*>(reinterpret_cast<const UCHAR*>(set.PropertyItem) +
                                                              static_cast<size_t>(i) * stride);
        if (item->PropertyId == request.Id) {
          found.item = item;
          break;
        }
      }
    }
  }
  return found;
}

// KSPROPERTY_TYPE_BASICSUPPORT and DEFAULTVALUES from the item's KSPROPERTY_VALUES: a KSPROPERTY_DESCRIPTION and then
// each members list (the default values only, for DEFAULTVALUES).
NTSTATUS DescribeItem(PIRP irp, PVOID data, const KSPROPERTY_ITEM& item, bool defaultsOnly) {
  const ULONG bufferBytes = OutputLengthOf(irp);
  KSPROPERTY_DESCRIPTION description{};
  description.AccessFlags = KSPROPERTY_TYPE_BASICSUPPORT | (item.GetPropertyHandler != nullptr ? KSPROPERTY_TYPE_GET : 0) |
                            (item.SetPropertyHandler != nullptr ? KSPROPERTY_TYPE_SET : 0);
  std::vector<const KSPROPERTY_MEMBERSLIST*> lists;
  if (item.Values != nullptr) {
    description.PropTypeSet = item.Values->PropTypeSet;
    for (ULONG i = 0; i < item.Values->MembersListCount; ++i) {
      const KSPROPERTY_MEMBERSLIST& list = item.Values->MembersList[i];
      if (!defaultsOnly || (list.MembersHeader.Flags & KSPROPERTY_MEMBER_FLAG_DEFAULT) != 0) lists.push_back(&list);
    }
  }
  ULONG total = sizeof description;
  for (const KSPROPERTY_MEMBERSLIST* list : lists)
    total += sizeof(KSPROPERTY_MEMBERSHEADER) + list->MembersHeader.MembersSize * list->MembersHeader.MembersCount;
  description.DescriptionSize = total;
  description.MembersListCount = static_cast<ULONG>(lists.size());

  if (bufferBytes == 0) {
    irp->IoStatus.Information = total;
    return STATUS_BUFFER_OVERFLOW;
  }
  if (bufferBytes == sizeof(ULONG)) {
    std::memcpy(data, &description.AccessFlags, sizeof(ULONG));
    irp->IoStatus.Information = sizeof(ULONG);
    return STATUS_SUCCESS;
  }
  if (bufferBytes < sizeof description) return STATUS_BUFFER_TOO_SMALL;
  auto* out = static_cast<UCHAR*>(data);
  std::memcpy(out, &description, sizeof description);
  if (bufferBytes < total) {
    irp->IoStatus.Information = sizeof description;
    return STATUS_SUCCESS;
  }
  ULONG offset = sizeof description;
  for (const KSPROPERTY_MEMBERSLIST* list : lists) {
    std::memcpy(out + offset, &list->MembersHeader, sizeof list->MembersHeader);
    offset += sizeof list->MembersHeader;
    const ULONG bytes = list->MembersHeader.MembersSize * list->MembersHeader.MembersCount;
    if (bytes != 0) std::memcpy(out + offset, list->Members, bytes);
    offset += bytes;
  }
  irp->IoStatus.Information = total;
  return STATUS_SUCCESS;
}

NTSTATUS Dispatch(const KSAUTOMATION_TABLE* const* tables, size_t count, PIRP irp, KSPROPERTY* request,
                  ULONG inputBytes, PVOID data, ULONG dataBytes) {
  if ((request->Flags & KSPROPERTY_TYPE_TOPOLOGY) != 0) return STATUS_NOT_FOUND;  // nodes have no properties here
  Lookup found = FindItem(tables, count, *request);
  if (!found.setFound) return STATUS_PROPSET_NOT_FOUND;
  if (found.item == nullptr) return STATUS_NOT_FOUND;
  const KSPROPERTY_ITEM& item = *found.item;
  const ULONG kind = request->Flags & kRequestKinds;
  if (kind == KSPROPERTY_TYPE_SETSUPPORT) return STATUS_SUCCESS;
  if (inputBytes < item.MinProperty) return STATUS_INVALID_BUFFER_SIZE;
  if (kind == KSPROPERTY_TYPE_BASICSUPPORT || kind == KSPROPERTY_TYPE_DEFAULTVALUES) {
    if (item.SupportHandler != nullptr) return item.SupportHandler(irp, request, data);
    return DescribeItem(irp, data, item, kind == KSPROPERTY_TYPE_DEFAULTVALUES);
  }
  PFNKSHANDLER handler;
  if (kind == KSPROPERTY_TYPE_GET) {
    handler = item.GetPropertyHandler;
    if (handler == nullptr) return STATUS_INVALID_DEVICE_REQUEST;
    if (item.MinData != 0 && dataBytes == 0) {
      irp->IoStatus.Information = item.MinData;
      return STATUS_BUFFER_OVERFLOW;
    }
    irp->IoStatus.Information = item.MinData;
  } else if (kind == KSPROPERTY_TYPE_SET) {
    handler = item.SetPropertyHandler;
    if (handler == nullptr) return STATUS_INVALID_DEVICE_REQUEST;
  } else {
    return STATUS_INVALID_PARAMETER;
  }
  if (dataBytes < item.MinData) return STATUS_BUFFER_TOO_SMALL;
  NTSTATUS status = handler(irp, request, data);
  if (status == STATUS_PENDING)
    BugCheck(kPlatformMisuse, "property handler", "pending property requests are not modelled by the stand-in");
  return status;
}

}  // namespace

ULONG OutputLengthOf(PIRP irp) { return IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.OutputBufferLength; }
ULONG InputLengthOf(PIRP irp) { return IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.InputBufferLength; }

NTSTATUS HandlePropertyRequest(FileObject* file, const void* input, ULONG inputBytes, void* output, ULONG outputBytes,
                               ULONG_PTR* information) {
  RequireIrqlAtMost(PASSIVE_LEVEL, "IOCTL_KS_PROPERTY");
  *information = 0;
  if (input == nullptr || inputBytes < sizeof(KSPROPERTY)) return STATUS_INVALID_BUFFER_SIZE;
  // Captured copies: the request aligned, the value buffer exactly as long as the caller said.
  std::vector<uint64_t> request((inputBytes + 7) / 8);
  std::memcpy(request.data(), input, inputBytes);
  std::unique_ptr<UCHAR[]> value(outputBytes != 0 ? new UCHAR[outputBytes] : nullptr);
  if (outputBytes != 0) {
    if (output == nullptr) return STATUS_INVALID_PARAMETER;
    std::memcpy(value.get(), output, outputBytes);
  }
  auto* property = reinterpret_cast<KSPROPERTY*>(request.data());

  const KSAUTOMATION_TABLE* tables[2] = {};
  switch (file->kind) {
    case FileKind::kFilter:
      tables[0] = file->filter->ks.object.Descriptor->AutomationTable;
      tables[1] = &FilterClassAutomation();
      break;
    case FileKind::kPin:
      tables[0] = file->pin->ks.object.Descriptor->AutomationTable;
      tables[1] = &PinClassAutomation();
      break;
    case FileKind::kClock:
      tables[1] = &ClockClassAutomation();
      break;
  }

  ClassIrp irp(IRP_MJ_DEVICE_CONTROL, file);
  if (irp.get() == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  auto& parameters = irp.Stack()->Parameters.DeviceIoControl;
  parameters.IoControlCode = IOCTL_KS_PROPERTY;
  parameters.InputBufferLength = inputBytes;
  parameters.OutputBufferLength = outputBytes;
  parameters.Type3InputBuffer = property;
  irp.get()->UserBuffer = value.get();
  irp.get()->AssociatedIrp.SystemBuffer = value.get();

  NTSTATUS status = Dispatch(tables, 2, irp.get(), property, inputBytes, value.get(), outputBytes);
  ULONG_PTR answered = irp.get()->IoStatus.Information;
  if (NT_SUCCESS(status) && answered > outputBytes)
    BugCheck(kDriverVerifierDetectedViolation, "property handler",
             "the handler reports more bytes than the value buffer holds", answered, outputBytes);
  if (NT_SUCCESS(status) && (property->Flags & KSPROPERTY_TYPE_SET) == 0 && answered != 0)
    std::memcpy(output, value.get(), answered);
  // Failures return nothing; a size query (STATUS_BUFFER_OVERFLOW) returns the size it needs.
  *information = NT_SUCCESS(status) || status == STATUS_BUFFER_OVERFLOW ? answered : 0;
  return status;
}

NTSTATUS AnswerBytes(PIRP irp, PVOID data, const void* answer, ULONG answerBytes) {
  const ULONG bufferBytes = OutputLengthOf(irp);
  irp->IoStatus.Information = 0;
  if (bufferBytes == 0) {
    irp->IoStatus.Information = answerBytes;
    return STATUS_BUFFER_OVERFLOW;
  }
  if (bufferBytes < answerBytes) return STATUS_BUFFER_TOO_SMALL;
  if (answerBytes != 0) std::memcpy(data, answer, answerBytes);
  irp->IoStatus.Information = answerBytes;
  return STATUS_SUCCESS;
}

NTSTATUS AnswerMultipleItem(PIRP irp, PVOID data, const std::vector<ItemBytes>& items) {
  KSMULTIPLE_ITEM header{sizeof(KSMULTIPLE_ITEM), static_cast<ULONG>(items.size())};
  for (const ItemBytes& item : items) header.Size += Align8(item.size);
  const ULONG bufferBytes = OutputLengthOf(irp);
  if (bufferBytes == sizeof(ULONG)) return AnswerBytes(irp, data, &header.Size, sizeof(ULONG));
  if (bufferBytes == sizeof header) return AnswerBytes(irp, data, &header, sizeof header);
  std::vector<UCHAR> answer(header.Size, 0);
  std::memcpy(answer.data(), &header, sizeof header);
  ULONG offset = sizeof header;
  for (const ItemBytes& item : items) {
    std::memcpy(answer.data() + offset, item.bytes, item.size);
    offset += Align8(item.size);
  }
  return AnswerBytes(irp, data, answer.data(), header.Size);
}

}  // namespace platform
