// Open filters, pins and clocks as the handles of applications reach them, and the IRPs that carry their requests
// to minidriver callbacks.
#pragma once

#include <cstdint>
#include <memory>

#include "ks.h"
#include "platform/ks/ks_device.h"

namespace platform {

struct FilterRecord;
struct PinRecord;
class DefaultClock;

enum class FileKind { kFilter, kPin, kClock };

struct FileObject {
  uint32_t magic;
  FileKind kind;
  DeviceRecord* device;
  FilterRecord* filter = nullptr;  // the filter, or the parent filter of a pin
  PinRecord* pin = nullptr;
  std::shared_ptr<DefaultClock> clock;
};

// A file object of the class driver, counted on its device; DestroyFileObject undoes it.
FileObject* NewFileObject(FileKind kind, DeviceRecord* device);
void DestroyFileObject(FileObject* file);
// The file object an IRP's current stack location names, or nullptr.
FileObject* FileObjectOfIrp(PIRP irp);
// The file object behind an opaque id from the application side; nullptr when it is not one.
FileObject* LiveFileObject(void* id);
// The file object behind a handle of the application side (as properties like KSPROPERTY_STREAM_MASTERCLOCK carry
// them), through the resolver the application side installs (ks_bridge.h); nullptr when it names none.
FileObject* ResolveApplicationHandle(HANDLE handle);

// An IRP with one current stack location naming `file`, as minidriver callbacks receive them; freed on destruction.
class ClassIrp {
 public:
  ClassIrp(UCHAR major, FileObject* file);
  ~ClassIrp();
  ClassIrp(const ClassIrp&) = delete;
  ClassIrp& operator=(const ClassIrp&) = delete;
  // nullptr when the allocation failed.
  PIRP get() const { return irp_; }
  PIO_STACK_LOCATION Stack() const { return IoGetCurrentIrpStackLocation(irp_); }

 private:
  PIRP irp_;
};

}  // namespace platform
