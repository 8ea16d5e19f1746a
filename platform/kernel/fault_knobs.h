// Fault knobs of the stand-in machine: each makes the next matching kernel call fail as Windows may let it fail.
#pragma once

namespace platform {

// The next MmMapIoSpace returns NULL.
void FailNextIoSpaceMapping();
// The next IoGetDmaAdapter returns NULL with 0 map registers.
void FailNextDmaAdapter();
// After `afterSuccesses` more successful AllocateCommonBuffer calls, the next `count` return NULL.
void FailNextCommonBufferAllocations(int count, int afterSuccesses = 0);
// The next IoConnectInterrupt fails with STATUS_INSUFFICIENT_RESOURCES.
void FailNextInterruptConnect();
// The next PsCreateSystemThread fails with STATUS_INSUFFICIENT_RESOURCES.
void FailNextSystemThreadCreation();
// The next `count` IoAllocateIrp calls return NULL.
void FailNextIrpAllocations(int count);
// The next KeSaveExtendedProcessorState fails with STATUS_INSUFFICIENT_RESOURCES.
void FailNextExtendedStateSave();
// While set, the PCI bus answers IRP_MN_READ_CONFIG later from a worker thread and returns STATUS_PENDING.
void PendConfigurationReads(bool pend);

// Turns every knob above off, and the pool's (pool.h); the machine does this when it shuts down.
void ClearFaultKnobs();

// Kernel side: each call asks once whether it fails now; a true answer uses the fault up.
bool TakeIoSpaceMappingFault();
bool TakeDmaAdapterFault();
bool TakeCommonBufferFault();
bool TakeInterruptConnectFault();
bool TakeSystemThreadFault();
bool TakeIrpAllocationFault();
bool TakeExtendedStateSaveFault();
bool ConfigurationReadsPend();

}  // namespace platform
