// What tests see of the test minidriver, in plain types so that tests built with either width of wchar_t may
// include it: its knobs, the calls it recorded, and the constants of its descriptors.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace ks_test {

// The filter factory of board b is published under this reference string with b's number ("TestCapture0", ...).
constexpr char16_t kReferencePrefix[] = u"TestCapture";
constexpr uint32_t kCapturePin = 0;
constexpr uint32_t kPreviewPin = 1;
constexpr uint32_t kCaptureRangeCount = 3;  // YUY2 64x48, YUY2 32x24, RGB24 64x48, all at 30 frames per second
constexpr uint32_t kPreviewRangeCount = 2;  // the two YUY2 ranges
constexpr int64_t kFrameInterval = 333333;  // 100 ns units
// The component id's Version and Revision.
constexpr uint32_t kComponentVersion = 7;
constexpr uint32_t kComponentRevision = 3;
// The value "TesselSettings" that makes a filter edit its descriptor at Create so that its capture pin offers only
// its first range.
constexpr uint32_t kSettingsFirstRangeOnly = 4;

// The filter's private property set (GUID initialiser), its items and their answers.
#define KS_TEST_PROPSET 0x5a1b2c3d, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66
enum TestProperty : uint32_t {
  kPropertyOpenFilters = 0,  // GET only: ULONG, filters of the device open now; MinData 4
  kPropertyLevel = 1,        // GET and SET: LONG 0..100 step 1, default 50; MinData 4
  kPropertyRecord = 2,       // GET only: 16 bytes {channel, 1, 2, 3}; MinData 16, the handler sets the length
};

struct DriverKnobs {
  int failTransitionTo = -1;           // SetDeviceState fails with STATUS_INSUFFICIENT_RESOURCES stepping to this state
  bool deleteFactoriesOnStop = false;  // the device's Stop calls KsDeleteFilterFactory itself
  bool holdClockAfterStop = false;     // a pin keeps its clock reference past STOP (a minidriver fault)
  std::function<void(int from, int to)> insideStateChange;  // runs at the start of each SetDeviceState dispatch
};

DriverKnobs& Knobs();
// Runs `hook` at the start of each Process dispatch from now on (empty: nothing). Passes run on the class driver's
// threads, so the hook is swapped under the driver's lock rather than kept among the plain knobs.
void SetInsideProcess(std::function<void()> hook);
void ResetDriver();
// "filter create settings=4", "pin 0 format 64x48", "pin 0 create", "pin 0 state 0->1", "pin 0 close",
// "filter close", "process 1 0" (the process-pin counts of index entries 0 and 1).
std::vector<std::string> DriverCalls();
// Processing passes that reached the minidriver, and the IRQL and thread of the last one.
int ProcessPasses();
int LastProcessIrql();
std::thread::id LastProcessThread();
// The value the last filter Create read from the device's hardware key (-1: the read failed).
int64_t LastSettingsRead();
// Whether the last closed pin had its reference clock while it ran.
bool LastPinHadClock();

}  // namespace ks_test
