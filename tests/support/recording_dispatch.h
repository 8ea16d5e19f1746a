// A KSDEVICE_DISPATCH whose callbacks record what they were called with, for tests of whatever calls them.
#pragma once

#include <ntddk.h>
#include <ks.h>

#include <string>
#include <vector>

namespace testing_support {

struct RecordedCalls {
  std::vector<std::string> calls;      // "Add", "Start", "QueryRemove", "Stop", "Remove", "SurpriseRemoval", "SetPower 4<-1"
  std::vector<PKSDEVICE> devices;      // the device of each call
  bool startedDuringStart = true;      // KSDEVICE::Started as Start saw it
  PCM_RESOURCE_LIST translated = nullptr, untranslated = nullptr;  // as Start received them
  NTSTATUS addStatus = STATUS_SUCCESS;
  NTSTATUS startStatus = STATUS_SUCCESS;
  NTSTATUS queryRemoveStatus = STATUS_SUCCESS;
  ULONG poolTagToLeakInAdd = 0;        // when set, Add allocates a block with this tag and never frees it
};

// The one recorder the dispatch table writes to; Reset() before each use.
RecordedCalls& Recorded();
void ResetRecorded();

// Every callback filled in.
extern const KSDEVICE_DISPATCH kRecordingDispatch;

}  // namespace testing_support
