// KeSaveExtendedProcessorState and KeRestoreExtendedProcessorState: saves paired per thread, last in first out.
// Host threads keep their own register state, so nothing is saved: the calls check only how the driver pairs them.
#include "nt/ke.h"
#include "platform/kernel/bugcheck.h"
#include "platform/kernel/fault_knobs.h"
#include "platform/kernel/irql.h"
#include "platform/kernel/xstate.h"

namespace {

// The thread's latest save still to be restored; each save links the one before it.
thread_local PXSTATE_SAVE t_latestSave = nullptr;
thread_local int t_openSaves = 0;

// The features the stand-in machine says the system enabled: x87, SSE and AVX.
constexpr ULONG64 kEnabledFeatures = XSTATE_MASK_LEGACY | XSTATE_MASK_AVX;

}  // namespace

namespace platform {

int OpenExtendedStateSaves() { return t_openSaves; }

}  // namespace platform

EXTERN_C NTSTATUS KeSaveExtendedProcessorState(ULONG64 mask, PXSTATE_SAVE xStateSave) {
  platform::RequireIrqlAtMost(DISPATCH_LEVEL, "KeSaveExtendedProcessorState");
  if (xStateSave == nullptr)
    platform::BugCheck(platform::kPlatformMisuse, "KeSaveExtendedProcessorState", "no XSTATE_SAVE given");
  if (mask == 0 || (mask & ~kEnabledFeatures) != 0)
    platform::BugCheck(platform::kPlatformMisuse, "KeSaveExtendedProcessorState",
                       "the mask names a feature the system has not enabled", mask, kEnabledFeatures);
  // Windows may fail the save when it cannot allocate the save area.
  if (platform::TakeExtendedStateSaveFault()) return STATUS_INSUFFICIENT_RESOURCES;
  xStateSave->Prev = t_latestSave;
  xStateSave->Mask = mask;
  xStateSave->Irql = KeGetCurrentIrql();
  xStateSave->PlatformOwner = &t_latestSave;  // names the thread that made the save
  t_latestSave = xStateSave;
  ++t_openSaves;
  return STATUS_SUCCESS;
}

EXTERN_C void KeRestoreExtendedProcessorState(PXSTATE_SAVE xStateSave) {
  if (xStateSave == nullptr || xStateSave->PlatformOwner != &t_latestSave)
    platform::BugCheck(platform::kPlatformMisuse, "KeRestoreExtendedProcessorState",
                       "restoring a save this thread did not make, or one already restored",
                       reinterpret_cast<uintptr_t>(xStateSave));
  if (xStateSave != t_latestSave)
    platform::BugCheck(platform::kPlatformMisuse, "KeRestoreExtendedProcessorState",
                       "restoring a save before the later saves made over it", reinterpret_cast<uintptr_t>(xStateSave),
                       reinterpret_cast<uintptr_t>(t_latestSave));
  if (xStateSave->Irql != KeGetCurrentIrql())
    platform::BugCheck(platform::kIrqlUnexpectedValue, "KeRestoreExtendedProcessorState",
                       "restoring at another IRQL than the save's", KeGetCurrentIrql(), xStateSave->Irql);
  t_latestSave = xStateSave->Prev;
  xStateSave->PlatformOwner = nullptr;
  --t_openSaves;
}
