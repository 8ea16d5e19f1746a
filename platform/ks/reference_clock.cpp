// The default clock, the per-pin IKsReferenceClock, and KsPinGetReferenceClockInterface.
#include "platform/ks/reference_clock.h"

#include <cstring>

#include "platform/kernel/bugcheck.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/irql.h"
#include "platform/ks/pin.h"

namespace platform {

LONGLONG DefaultClock::Time() const { return Now100ns(); }

void PinClockInterface::Assign(std::shared_ptr<DefaultClock> clock) {
  std::lock_guard<std::mutex> guard(lock_);
  clock_ = std::move(clock);
}

std::shared_ptr<DefaultClock> PinClockInterface::Clock() {
  std::lock_guard<std::mutex> guard(lock_);
  return clock_;
}

NTSTATUS PinClockInterface::Reference(PIKSREFERENCECLOCK* interfacePointer) {
  if (Clock() == nullptr) return STATUS_DEVICE_NOT_READY;
  AddRef();
  *interfacePointer = this;
  return STATUS_SUCCESS;
}

NTSTATUS PinClockInterface::QueryInterface(REFIID interfaceId, PVOID* object) {
  if (std::memcmp(&interfaceId, &IID_IUnknown, sizeof(GUID)) != 0) return STATUS_NOT_SUPPORTED;
  AddRef();
  *object = static_cast<IUnknown*>(this);
  return STATUS_SUCCESS;
}

ULONG PinClockInterface::AddRef() { return ++references_; }

ULONG PinClockInterface::Release() {
  ULONG left = references_.load();
  do {
    if (left == 0)
      BugCheck(kPlatformMisuse, "IKsReferenceClock::Release", "releasing a reference clock interface more often than it was referenced");
  } while (!references_.compare_exchange_weak(left, left - 1));
  return left - 1;
}

// A clock reassigned or removed while the minidriver holds the interface reads as stopped at 0.
LONGLONG PinClockInterface::GetTime() {
  RequireIrqlAtMost(DISPATCH_LEVEL, "IKsReferenceClock::GetTime");
  std::shared_ptr<DefaultClock> clock = Clock();
  return clock != nullptr ? clock->Time() : 0;
}

LONGLONG PinClockInterface::GetPhysicalTime() { return GetTime(); }

LONGLONG PinClockInterface::GetCorrelatedTime(LONGLONG* systemTime) {
  LONGLONG time = GetTime();
  if (systemTime != nullptr) *systemTime = Now100ns();
  return time;
}

LONGLONG PinClockInterface::GetCorrelatedPhysicalTime(LONGLONG* systemTime) { return GetCorrelatedTime(systemTime); }

NTSTATUS PinClockInterface::GetResolution(PKSRESOLUTION resolution) {
  resolution->Granularity = 1;  // 100 ns: the machine clock's unit
  resolution->Error = 0;
  return STATUS_SUCCESS;
}

NTSTATUS PinClockInterface::GetState(PKSSTATE state) {
  *state = Clock() != nullptr ? KSSTATE_RUN : KSSTATE_STOP;
  return STATUS_SUCCESS;
}

}  // namespace platform

EXTERN_C NTSTATUS KsPinGetReferenceClockInterface(PKSPIN pin, PIKSREFERENCECLOCK* interfacePointer) {
  platform::RequireIrqlAtMost(PASSIVE_LEVEL, "KsPinGetReferenceClockInterface");
  return platform::PinRecordOf(pin, "KsPinGetReferenceClockInterface")->clock.Reference(interfacePointer);
}
