// The class driver's header in front of every public KS object (KSDEVICE, KSFILTERFACTORY, KSFILTER, KSPIN): its
// kind, parent, control mutex and owning record, so that the Ks* calls taking a bare object can find them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ks.h"
#include "platform/kernel/bugcheck.h"
#include "platform/ks/object_bag.h"

namespace platform {

enum class KsObjectKind : uint32_t { kDevice = 1, kFilterFactory, kFilter, kPin };

struct KsObjectHeader {
  uint32_t magic;        // kKsObjectMagic while the object lives
  KsObjectKind kind;
  KsObjectHeader* parent;
  ControlMutex* control;  // KsAcquireControl: the device mutex, or the filter control mutex for filters and pins
  void* record;           // the class driver's record holding this object
};

constexpr uint32_t kKsObjectMagic = 0x4B534F42;  // "KSOB"

// A public KS structure with the header directly in front of it.
template <class Public>
struct KsObject {
  KsObjectHeader header;
  Public object;
};
static_assert(offsetof(KsObject<KSPIN>, object) == sizeof(KsObjectHeader), "the header must sit right before the object");
static_assert(offsetof(KsObject<KSDEVICE>, object) == sizeof(KsObjectHeader), "the header must sit right before the object");

template <class Public>
void InitKsObject(KsObject<Public>& ks, KsObjectKind kind, KsObjectHeader* parent, ControlMutex* control,
                  void* record) {
  ks.header = KsObjectHeader{kKsObjectMagic, kind, parent, control, record};
  ks.object = Public{};
}

// The header of a public KS object; a null or foreign pointer is a bug check.
inline KsObjectHeader* KsHeaderOf(const void* object, const char* call) {
  if (object == nullptr) BugCheck(kPlatformMisuse, call, "no KS object given");
  auto* header = reinterpret_cast<KsObjectHeader*>(const_cast<char*>(static_cast<const char*>(object)) -
                                                   sizeof(KsObjectHeader));
  if (header->magic != kKsObjectMagic)
    BugCheck(kPlatformMisuse, call, "not a live KS object", reinterpret_cast<uintptr_t>(object));
  return header;
}

// The record of a public object that must be of `kind`.
template <class Record>
Record* KsRecordOf(const void* object, KsObjectKind kind, const char* call) {
  KsObjectHeader* header = KsHeaderOf(object, call);
  if (header->kind != kind)
    BugCheck(kPlatformMisuse, call, "the KS object is of another kind", reinterpret_cast<uintptr_t>(object),
             static_cast<uintptr_t>(header->kind), static_cast<uintptr_t>(kind));
  return static_cast<Record*>(header->record);
}

}  // namespace platform
