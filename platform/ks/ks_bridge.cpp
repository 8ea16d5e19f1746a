// The application side's entry into the class driver: opening filters by interface path, pins and clocks, I/O
// controls and closing, each charged to the device it works on.
#include "platform/ks/ks_bridge.h"

#include "platform/kernel/device_interface.h"
#include "platform/kernel/pool.h"
#include "platform/ks/file_objects.h"
#include "platform/ks/filter.h"
#include "platform/ks/pin.h"
#include "platform/ks/property_dispatch.h"

namespace platform {
namespace {

FileObject* FileOf(KsFileId id, FileKind kind) {
  FileObject* file = LiveFileObject(id);
  return file != nullptr && file->kind == kind ? file : nullptr;
}

// IOCTL_KS_READ_STREAM: frames are accepted while the pin is in PAUSE or RUN (a pin dropping to ACQUIRE gives
// them back); the state check and the queuing happen while no state step can run.
NTSTATUS ReadStream(FileObject* file, void* output, ULONG outputBytes, KsCompletion completion) {
  if (file->kind != FileKind::kPin) return STATUS_INVALID_DEVICE_REQUEST;
  PinRecord* pin = file->pin;
  if (pin->ks.object.DataFlow != KSPIN_DATAFLOW_OUT) return STATUS_INVALID_DEVICE_REQUEST;
  FilterProcessing& processing = pin->filter->processing;
  bool wasEmpty = false;
  NTSTATUS status;
  processing.Hold();
  if (pin->ks.object.DeviceState < KSSTATE_PAUSE) {
    status = STATUS_INVALID_DEVICE_STATE;
  } else {
    const ULONG headerSize =
        pin->ks.object.StreamHeaderSize != 0 ? pin->ks.object.StreamHeaderSize : static_cast<ULONG>(sizeof(KSSTREAM_HEADER));
    status = pin->queue.SubmitRead(
        output, outputBytes, headerSize,
        [completion](NTSTATUS done, ULONG_PTR information) { completion(done, information); }, &wasEmpty);
  }
  processing.Release();
  // A frame arriving in an empty queue starts processing, unless the pin leaves that to its minidriver.
  if (status == STATUS_PENDING && wasEmpty && (pin->ks.object.Descriptor->Flags & KSPIN_FLAG_DO_NOT_INITIATE_PROCESSING) == 0)
    processing.Attempt(FALSE);
  return status;
}

}  // namespace

int32_t OpenKsFilter(const std::u16string& path, KsFileId* file) {
  *file = nullptr;
  PDEVICE_OBJECT physicalDevice = nullptr;
  std::u16string reference;
  if (!ResolveDeviceInterface(path, &physicalDevice, &reference)) return STATUS_OBJECT_NAME_NOT_FOUND;
  if (physicalDevice->AttachedDevice == nullptr) return STATUS_NO_SUCH_DEVICE;
  DeviceRecord* device = DeviceRecordOf(KsDeviceOfFunctionalDevice(physicalDevice->AttachedDevice));
  PoolOwnerScope charge(PoolOwnerOfDevice(device));
  FileObject* filterFile = NewFileObject(FileKind::kFilter, device);
  NTSTATUS status = CreateFilter(device, reference, filterFile);
  if (!NT_SUCCESS(status)) {
    DestroyFileObject(filterFile);
    return status;
  }
  *file = filterFile;
  return STATUS_SUCCESS;
}

int32_t CreateKsPin(KsFileId filter, const void* connect, uint32_t bytes, KsFileId* pin) {
  *pin = nullptr;
  FileObject* filterFile = FileOf(filter, FileKind::kFilter);
  if (filterFile == nullptr) return STATUS_INVALID_HANDLE;
  PoolOwnerScope charge(PoolOwnerOfDevice(filterFile->device));
  FileObject* pinFile = NewFileObject(FileKind::kPin, filterFile->device);
  NTSTATUS status = CreatePin(filterFile->filter, connect, bytes, pinFile);
  if (!NT_SUCCESS(status)) {
    DestroyFileObject(pinFile);
    return status;
  }
  *pin = pinFile;
  return STATUS_SUCCESS;
}

int32_t CreateKsClock(KsFileId parent, KsFileId* clock) {
  *clock = nullptr;
  FileObject* parentFile = LiveFileObject(parent);
  if (parentFile == nullptr || parentFile->kind == FileKind::kClock) return STATUS_INVALID_HANDLE;
  FileObject* clockFile = NewFileObject(FileKind::kClock, parentFile->device);
  clockFile->clock = std::make_shared<DefaultClock>();
  *clock = clockFile;
  return STATUS_SUCCESS;
}

int32_t KsDeviceControl(KsFileId id, uint32_t code, const void* input, uint32_t inputBytes, void* output,
                        uint32_t outputBytes, uint64_t* information, KsCompletion completion) {
  *information = 0;
  FileObject* file = LiveFileObject(id);
  if (file == nullptr) return STATUS_INVALID_HANDLE;
  PoolOwnerScope charge(PoolOwnerOfDevice(file->device));
  switch (code) {
    case IOCTL_KS_PROPERTY: {
      ULONG_PTR answered = 0;
      NTSTATUS status = HandlePropertyRequest(file, input, inputBytes, output, outputBytes, &answered);
      *information = answered;
      return status;
    }
    case IOCTL_KS_READ_STREAM:
      return ReadStream(file, output, outputBytes, std::move(completion));
    case IOCTL_KS_METHOD:
    case IOCTL_KS_ENABLE_EVENT:
      return STATUS_PROPSET_NOT_FOUND;  // no object here has method or event sets
    default:
      return STATUS_INVALID_DEVICE_REQUEST;
  }
}

void CancelKsIo(KsFileId id) {
  FileObject* file = FileOf(id, FileKind::kPin);
  if (file == nullptr) return;
  FilterProcessing& processing = file->pin->filter->processing;
  processing.Hold();
  file->pin->queue.CancelAll();
  processing.Release();
}

bool KsPinProcessingTimes(KsFileId id, ProcessingTimes* times) {
  FileObject* file = FileOf(id, FileKind::kPin);
  if (file == nullptr) return false;
  *times = file->pin->processingTimes.Summary();
  return true;
}

void CloseKsFile(KsFileId id) {
  FileObject* file = LiveFileObject(id);
  if (file == nullptr) return;
  PoolOwnerScope charge(PoolOwnerOfDevice(file->device));
  if (file->kind == FileKind::kFilter) CloseFilterHandle(file->filter);
  if (file->kind == FileKind::kPin) ClosePin(file->pin, file);
  DestroyFileObject(file);
}

}  // namespace platform
