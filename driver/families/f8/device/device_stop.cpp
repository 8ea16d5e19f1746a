// Board family 8's stop, in a fixed and logged order that makes sure nothing touches the DMA areas, the client slots
// or the register window when they go: the work-item queue closed, the engine idled and the channels switched off,
// the interrupt masked and disconnected, the DPCs removed and flushed and every channel's work drained; only then the
// polling thread, the filter factories, the DMA buffers, the register window and the adapter.
#include "driver/common/shared_word.h"
#include "driver/families/f8/device/device.h"
#include "driver/families/f8/device/registers.h"

namespace family8 {

void Device::PnpStop() {
  DbgPrint("[VYX_UNLOAD] PnpStop begin\n");
  InterlockedExchange(&m_bStopping, 1);  // no work item is queued from here on, and one that starts copies nothing
  CloseBoardAccess();                    // no filter's channel start can switch a channel on again behind the quiesce
  QuiesceHardware();
  WriteRegister(reg::kIntEnable, 0);  // skipped on a lost or unmapped board; every write ends in a full barrier
  DisconnectInterrupt();
  for (KDPC& dpc : m_VideoDpc) KeRemoveQueueDpc(&dpc);
  KeFlushQueuedDpcs();
  AwaitOutstandingDeliveries();
  DbgPrint("[VYX_UNLOAD] ISR/DPC/work-items drained\n");

  // The polling thread ends before anything is released, whoever releases: after an abnormal exit it tears the board
  // down itself, and this stop still returns only once it has ended.
  if (!LoadShared(m_bAbnormalExit)) StopKSThread();
  AwaitThreadExit();
  // The thread claims the teardown only after an abnormal exit. A claim taken by an earlier stop leaves nothing to
  // release: each step below finds its resource gone and only logs.
  const bool claimed = InterlockedCompareExchange(&m_lTeardownClaim, 1, 0) == 0;
  if (claimed || !LoadShared(m_bAbnormalExit)) {
    DbgPrint("nomal exit ==0 \n");
    FreeFilterFactories();
    FreeDmaBuffers();
    DbgPrint("[VYX_UNLOAD] DMA common buffers freed\n");
    UnmapBar();
    ReleaseDmaAdapter();
  }
  DbgPrint("[VYX_UNLOAD] PnpStop complete, lost=%d\n", static_cast<int>(LoadShared(m_bDeviceLost)));
  // A stopped board sends nothing more until it starts again: the pins take it as gone, so that the reads
  // applications have queued come back rather than wait for frames that cannot come. Start clears the flag.
  StoreShared(m_bDeviceLost, 1);
  WakeAllVideoClients();
}

// The window's pointer is taken away before it is unmapped: a register access after this finds no window and is
// skipped, and of concurrent callers only the one that took the pointer unmaps.
void Device::UnmapBar() {
  auto* base =
      static_cast<PUCHAR>(InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&m_pRegisters), nullptr));
  if (base == nullptr) {
    DbgPrint("[VYX_UNLOAD] BAR already unmapped, skip\n");
    return;
  }
  const ULONG length =
      static_cast<ULONG>(InterlockedExchange(reinterpret_cast<volatile LONG*>(&m_nRegistersLength), 0));
  m_bRegistersMapped = 0;
  if (length == 0) {
    DbgPrint("[VYX_UNLOAD] ERROR: BAR base=%p but length is zero, skip unmap\n", base);
    return;
  }
  DbgPrint("[VYX_UNLOAD] Unmap BAR base=%p length=0x%X\n", base, length);
  MmUnmapIoSpace(base, length);
  DbgPrint("[VYX_UNLOAD] BAR unmapped\n");
}

}  // namespace family8
