// A KSDEVICE_DISPATCH that records its calls.
#include "tests/support/recording_dispatch.h"

namespace testing_support {
namespace {

void Record(PKSDEVICE device, const std::string& call) {
  Recorded().calls.push_back(call);
  Recorded().devices.push_back(device);
}

NTSTATUS Add(PKSDEVICE device) {
  Record(device, "Add");
  if (Recorded().poolTagToLeakInAdd != 0) ExAllocatePoolWithTag(NonPagedPoolNx, 32, Recorded().poolTagToLeakInAdd);
  return Recorded().addStatus;
}

NTSTATUS Start(PKSDEVICE device, PIRP, PCM_RESOURCE_LIST translated, PCM_RESOURCE_LIST untranslated) {
  Record(device, "Start");
  Recorded().startedDuringStart = device->Started != FALSE;
  Recorded().translated = translated;
  Recorded().untranslated = untranslated;
  return Recorded().startStatus;
}

NTSTATUS QueryRemove(PKSDEVICE device, PIRP) {
  Record(device, "QueryRemove");
  return Recorded().queryRemoveStatus;
}

void Stop(PKSDEVICE device, PIRP) { Record(device, "Stop"); }
void Remove(PKSDEVICE device, PIRP) { Record(device, "Remove"); }
void SurpriseRemoval(PKSDEVICE device, PIRP) { Record(device, "SurpriseRemoval"); }
void SetPower(PKSDEVICE device, PIRP, DEVICE_POWER_STATE to, DEVICE_POWER_STATE from) {
  Record(device, "SetPower " + std::to_string(to) + "<-" + std::to_string(from));
}

}  // namespace

RecordedCalls& Recorded() {
  static RecordedCalls recorded;
  return recorded;
}

void ResetRecorded() { Recorded() = RecordedCalls{}; }

const KSDEVICE_DISPATCH kRecordingDispatch = {
    .Add = Add,
    .Start = Start,
    .Stop = Stop,
    .QueryRemove = QueryRemove,
    .Remove = Remove,
    .SurpriseRemoval = SurpriseRemoval,
    .SetPower = SetPower,
};

}  // namespace testing_support
