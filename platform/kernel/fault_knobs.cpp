// The stand-in machine's fault knobs, kept together so that one call turns them all off.
#include "platform/kernel/fault_knobs.h"

#include <mutex>

#include "platform/kernel/pool.h"

namespace platform {
namespace {

struct Faults {
  bool ioSpaceMapping = false;
  bool dmaAdapter = false;
  int commonBufferSuccessesBeforeFault = 0;
  int commonBufferFaults = 0;
  bool interruptConnect = false;
  bool systemThread = false;
  int irpAllocationFaults = 0;
  bool pendConfigurationReads = false;
  bool extendedStateSave = false;
};

std::mutex g_lock;
Faults g_faults;

bool Take(bool& fault) {
  std::lock_guard<std::mutex> guard(g_lock);
  bool taken = fault;
  fault = false;
  return taken;
}

}  // namespace

void FailNextIoSpaceMapping() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_faults.ioSpaceMapping = true;
}

void FailNextDmaAdapter() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_faults.dmaAdapter = true;
}

void FailNextCommonBufferAllocations(int count, int afterSuccesses) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_faults.commonBufferFaults = count;
  g_faults.commonBufferSuccessesBeforeFault = afterSuccesses;
}

void FailNextInterruptConnect() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_faults.interruptConnect = true;
}

void FailNextSystemThreadCreation() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_faults.systemThread = true;
}

void FailNextIrpAllocations(int count) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_faults.irpAllocationFaults = count;
}

void FailNextExtendedStateSave() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_faults.extendedStateSave = true;
}

void PendConfigurationReads(bool pend) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_faults.pendConfigurationReads = pend;
}

void ClearFaultKnobs() {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_faults = Faults{};
  }
  ClearPoolFaults();
}

bool TakeIoSpaceMappingFault() { return Take(g_faults.ioSpaceMapping); }
bool TakeDmaAdapterFault() { return Take(g_faults.dmaAdapter); }
bool TakeInterruptConnectFault() { return Take(g_faults.interruptConnect); }
bool TakeSystemThreadFault() { return Take(g_faults.systemThread); }
bool TakeExtendedStateSaveFault() { return Take(g_faults.extendedStateSave); }

bool TakeCommonBufferFault() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_faults.commonBufferFaults == 0) return false;
  if (g_faults.commonBufferSuccessesBeforeFault > 0) {
    --g_faults.commonBufferSuccessesBeforeFault;
    return false;
  }
  --g_faults.commonBufferFaults;
  return true;
}

bool TakeIrpAllocationFault() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_faults.irpAllocationFaults == 0) return false;
  --g_faults.irpAllocationFaults;
  return true;
}

bool ConfigurationReadsPend() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_faults.pendConfigurationReads;
}

}  // namespace platform
