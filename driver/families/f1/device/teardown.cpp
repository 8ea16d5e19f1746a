// Taking a board out of service: stop and remove, surprise removal, the hot-plug log, and the power-up after a
// low-power state.
#include "driver/common/shared_word.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/device/pnp_callbacks.h"
#include "driver/families/f1/device/registers.h"

namespace family1 {
namespace {

// Takes a board out of service along two paths that share the thread stop, the interrupt teardown
// and the device's flags. The orderly stop masks interrupts, ends the thread, drains the board,
// then frees memory and unmaps the registers. Surprise removal ends the software side and leaves
// memory and mapping for a later stop. m_bQuarantine carries the decision between steps: once set,
// the stop keeps the DMA blocks and their adapter.
constexpr ULONG kIdlePolls = 20000;  // of 10 us each
constexpr ULONG kIdlePollUs = 10;
constexpr ULONG kDrainSettleUs = 3000;

ULONG DmaBlocksPresent(const Device* device) {
  ULONG blocks = 0;
  for (PUCHAR block : device->m_pbyVideoBuffer) blocks += block != nullptr ? 1 : 0;
  return blocks;
}

// Disconnect, flush and wait: after this no interrupt routine, DPC or work item of the device runs.
void DetachInterruptPath(Device* device) {
  // The order matters: with the interrupt disconnected no new DPC gets queued, so the flush waits
  // for the last ones, and the rundown wait then covers the remaining holders. The flag lets a
  // stop that follows a surprise removal skip the second wait.
  device->DisconnectInterrupt();
  KeFlushQueuedDpcs();
  if (!device->m_bRundownWaited) {
    ExWaitForRundownProtectionRelease(&device->m_RundownRef);
    device->m_bRundownWaited = 1;
  }
}

}  // namespace

void Device::HotplugLog(const char* event) {
  const ULONG blocks = DmaBlocksPresent(this);
  DbgPrint("[VYXVP HOTPLUG] id=%I64u %s lost=%lu quarantine=%lu dma_blocks=%lu dma_bytes=%I64u adapter=%lu irq=%lu "
           "bar=%lu thread=%lu\n",
           m_qwHotplugId, event, static_cast<ULONG>(LoadShared(m_bDeviceLost)), static_cast<ULONG>(m_bQuarantine),
           blocks, static_cast<ULONGLONG>(blocks) * m_nDmaBlockSize, m_pDmaAdapter != nullptr ? 1u : 0u,
           m_pInterrupt != nullptr ? 1u : 0u, m_pRegisters != nullptr ? 1u : 0u, m_hThread != nullptr ? 1u : 0u);
}

void Device::StopKSThread() {
  // The request has to be visible before the wait, which has no timeout and ends only when the
  // thread exits.
  StoreShared(m_bThreadStopRequest, 1);
  if (m_hThread != nullptr) {
    ZwWaitForSingleObject(m_hThread, FALSE, nullptr);
    ZwClose(m_hThread);
    m_hThread = nullptr;
  }
  m_bThreadStarted = 0;
}

NTSTATUS Device::CheckBusy() {
  WriteRegister(reg::kControl, reg::kControlIdleRequest);
  for (ULONG poll = 0;; ++poll) {
    const ULONG control = ReadRegister(reg::kControl);
    // The all-ones test precedes the busy test because that value has the busy bit set too and
    // would otherwise be polled until the timeout. A board that stays busy gets 20001 reads with
    // 20000 waits of 10 us between them, about 200 ms.
    if (IsLost() || m_pRegisters == nullptr || control == reg::kAllOnes) return STATUS_DEVICE_NOT_CONNECTED;
    if ((control & reg::kControlDmaBusy) == 0) return STATUS_SUCCESS;
    if (poll == kIdlePolls) return STATUS_IO_TIMEOUT;
    BusyWaitUs(kIdlePollUs);
  }
}

void Device::QuiesceHardware() {
  if (!LoadShared(m_bHardwareInitialized)) return;
  const NTSTATUS status = CheckBusy();
  // A board that did not report idle may still be writing to its DMA blocks, so PnpStop must not
  // free them.
  if (!NT_SUCCESS(status) && m_bDmaAllocated) {
    m_bQuarantine = 1;
    DbgPrint("[VYXVP HOTPLUG] id=%I64u drain-failed status=%08lx\n", m_qwHotplugId, status);
  }
  BusyWaitUs(kDrainSettleUs);
  StoreShared(m_bHardwareInitialized, 0);
  for (ULONG ch = 0; ch < kMaxVideoChannels; ++ch) {
    UpdateEnableBits(reg::kVideoEnable, 1u << ch, false);
    StoreShared(m_bVideoRunning[ch], 0);
    while (LoadShared(m_bWorkBusy[ch])) KeStallExecutionProcessor(10);
  }
  for (ULONG a = 0; a < kAudioChannels; ++a) {
    UpdateEnableBits(reg::kAudioEnable, 1u << a, false);
    StoreShared(m_bAudioRunning[a], 0);
  }
}

void Device::PnpStop() {
  if (m_bStopComplete) {
    HotplugLog("stop-already-complete");
    return;
  }
  // The board's interrupts are masked before the routine starts declining them: a level-sensitive line the board
  // still held would otherwise call the routine again and again until it is disconnected.
  WriteRegister(reg::kIntEnable, 0);
  InterlockedExchange(&m_bStopping, 1);
  StopKSThread();
  DetachInterruptPath(this);
  if (!IsLost()) QuiesceHardware();
  StoreShared(m_bHardwareInitialized, 0);
  if (IsLost() && m_bDmaAllocated) m_bQuarantine = 1;
  // Marking the board lost any earlier would make CheckBusy fail and quarantine the memory of a
  // healthy board.
  MarkDeviceLost();
  FreeFilterFactories();
  if (!m_bQuarantine) {
    FreeDmaBuffers();
    ReleaseDmaAdapter();
  }
  UnmapRegisters();
  m_bStopComplete = 1;
  HotplugLog("stop-after-free");
  WakeAllVideoClients();
}

NTSTATUS PnpQueryRemove(PKSDEVICE ksDevice, PIRP irp) {
  DeviceOf(ksDevice)->HotplugLog("query-remove");
  return STATUS_SUCCESS;
}

void PnpSurpriseRemoval(PKSDEVICE ksDevice, PIRP irp) {
  Device* device = DeviceOf(ksDevice);
  device->MarkDeviceLost();
  InterlockedExchange(&device->m_bStopping, 1);
  device->HotplugLog("surprise-begin");
  device->StopKSThread();
  StoreShared(device->m_bHardwareInitialized, 0);
  DetachInterruptPath(device);
  // A board that is gone cannot be asked whether its transfers ended, so allocated blocks are kept
  // without a drain.
  device->m_bQuarantine = device->m_bDmaAllocated ? 1 : 0;
  device->HotplugLog("surprise-end");
  device->WakeAllVideoClients();
}

}  // namespace family1
