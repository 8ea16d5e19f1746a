// Reference clocks: the machine's default clock behind clock handles, and the IKsReferenceClock a pin hands its
// minidriver once an application made that clock the pin's master clock.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "ks.h"

namespace platform {

// Time in 100 ns units on the machine clock; always running.
class DefaultClock {
 public:
  LONGLONG Time() const;
};

class PinClockInterface final : public IKsReferenceClock {
 public:
  // KSPROPERTY_STREAM_MASTERCLOCK: the clock the pin's time stamps follow, or none.
  void Assign(std::shared_ptr<DefaultClock> clock);
  // KsPinGetReferenceClockInterface: STATUS_DEVICE_NOT_READY while no clock is assigned.
  NTSTATUS Reference(PIKSREFERENCECLOCK* interfacePointer);
  // References the minidriver still holds.
  ULONG Outstanding() const { return references_.load(); }

  NTSTATUS QueryInterface(REFIID interfaceId, PVOID* object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  LONGLONG GetTime() override;
  LONGLONG GetPhysicalTime() override;
  LONGLONG GetCorrelatedTime(LONGLONG* systemTime) override;
  LONGLONG GetCorrelatedPhysicalTime(LONGLONG* systemTime) override;
  NTSTATUS GetResolution(PKSRESOLUTION resolution) override;
  NTSTATUS GetState(PKSSTATE state) override;

 private:
  std::shared_ptr<DefaultClock> Clock();

  std::mutex lock_;
  std::shared_ptr<DefaultClock> clock_;
  std::atomic<ULONG> references_{0};
};

}  // namespace platform
