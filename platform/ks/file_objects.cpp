// File objects of open filters, pins and clocks, and the class driver's IRPs for minidriver callbacks.
#include "platform/ks/file_objects.h"

#include <atomic>
#include <mutex>
#include <set>

#include "platform/kernel/bugcheck.h"
#include "platform/ks/ks_bridge.h"

namespace platform {
namespace {

constexpr uint32_t kFileMagic = 0x4B534649;  // "KSFI"

std::atomic<void* (*)(const void*)> g_resolver{nullptr};

std::mutex g_filesLock;
std::set<FileObject*>& LiveFiles() {
  static auto* files = new std::set<FileObject*>;
  return *files;
}

}  // namespace

FileObject* NewFileObject(FileKind kind, DeviceRecord* device) {
  auto* file = new FileObject{kFileMagic, kind, device};
  ++device->openFiles;
  std::lock_guard<std::mutex> guard(g_filesLock);
  LiveFiles().insert(file);
  return file;
}

void DestroyFileObject(FileObject* file) {
  {
    std::lock_guard<std::mutex> guard(g_filesLock);
    LiveFiles().erase(file);
  }
  --file->device->openFiles;
  file->magic = 0;
  delete file;
}

FileObject* FileObjectOfIrp(PIRP irp) {
  if (irp == nullptr) return nullptr;
  auto* file = static_cast<FileObject*>(IoGetCurrentIrpStackLocation(irp)->FileObject);
  return LiveFileObject(file);
}

FileObject* LiveFileObject(void* id) {
  std::lock_guard<std::mutex> guard(g_filesLock);
  auto* file = static_cast<FileObject*>(id);
  return LiveFiles().count(file) != 0 ? file : nullptr;
}

FileObject* ResolveApplicationHandle(HANDLE handle) {
  void* (*resolve)(const void*) = g_resolver.load();
  return resolve != nullptr ? LiveFileObject(resolve(handle)) : nullptr;
}

void SetApplicationHandleResolver(void* (*resolve)(const void* handle)) { g_resolver = resolve; }

ClassIrp::ClassIrp(UCHAR major, FileObject* file) : irp_(IoAllocateIrp(1, FALSE)) {
  if (irp_ == nullptr) return;
  // Make the one stack location current, as the I/O manager does when it sends the IRP to the device.
  irp_->CurrentLocation--;
  irp_->Tail.Overlay.CurrentStackLocation--;
  PIO_STACK_LOCATION stack = Stack();
  stack->MajorFunction = major;
  stack->FileObject = file;
  stack->DeviceObject = file->device->ks.object.FunctionalDeviceObject;
  irp_->IoStatus.Status = STATUS_SUCCESS;
  irp_->IoStatus.Information = 0;
}

ClassIrp::~ClassIrp() {
  if (irp_ != nullptr) IoFreeIrp(irp_);
}

}  // namespace platform
