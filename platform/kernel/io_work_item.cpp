// Io: work items tied to a device object, run by the system worker threads.
#include "nt/io.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/irql.h"
#include "platform/kernel/pool.h"
#include "platform/kernel/work_queue.h"

struct _IO_WORKITEM {
  PDEVICE_OBJECT device;
  const void* owner;  // the pool owner when it was allocated
};

namespace {

constexpr ULONG kWorkItemTag = 'kWoI';  // shows as "IoWk" in pool reports

}  // namespace

EXTERN_C PIO_WORKITEM IoAllocateWorkItem(PDEVICE_OBJECT deviceObject) {
  platform::RequireIrqlAtMost(DISPATCH_LEVEL, "IoAllocateWorkItem");
  auto* item = static_cast<PIO_WORKITEM>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(_IO_WORKITEM), kWorkItemTag));
  if (item == nullptr) return nullptr;
  item->device = deviceObject;
  item->owner = platform::CurrentPoolOwner();
  return item;
}

EXTERN_C void IoQueueWorkItem(PIO_WORKITEM ioWorkItem, PIO_WORKITEM_ROUTINE workerRoutine, WORK_QUEUE_TYPE,
                              PVOID context) {
  PDEVICE_OBJECT device = ioWorkItem->device;
  platform::QueueSystemWork(ioWorkItem, ioWorkItem->owner,
                            [workerRoutine, device, context] { workerRoutine(device, context); }, "IoQueueWorkItem");
}

EXTERN_C void IoFreeWorkItem(PIO_WORKITEM ioWorkItem) {
  if (platform::QueuedWorkItemIn(ioWorkItem, sizeof(_IO_WORKITEM)) != nullptr)
    platform::BugCheck(platform::kWorkerInvalid, "IoFreeWorkItem", "freeing a work item that is still queued",
                       reinterpret_cast<uintptr_t>(ioWorkItem));
  ExFreePoolWithTag(ioWorkItem, kWorkItemTag);
}
