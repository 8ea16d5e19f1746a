// Common buffers and the bus addresses boards reach them at: placement knobs, the inventory and bus-master copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The next common buffer allocated (of any adapter) is placed at this bus address; several calls queue up in order.
// Without a placement, buffers are page-aligned below 4 GiB and never cross a 512 MiB boundary.
void PlaceNextCommonBufferAt(uint64_t busAddress);

struct CommonBufferInfo {
  const void* node;     // the device whose adapter allocated it
  uint64_t busAddress;
  size_t bytes;
  void* host;           // the address the driver was given
  bool adapterPut;      // PutDmaAdapter was called while the buffer stayed allocated
};
// Every common buffer allocated and not freed.
std::vector<CommonBufferInfo> LiveCommonBuffers();
// DMA adapters of `node` not yet released with PutDmaAdapter.
size_t LiveDmaAdaptersOf(const void* node);

// Bus-master transfers of `node`'s board. A range not wholly inside one live common buffer of that device's adapters
// is a simulator error: it is counted, logged ("[SIM] DMA write outside a live common buffer ..."), nothing moves,
// and the call returns false.
bool BusMasterWrite(const void* node, uint64_t busAddress, const void* data, size_t bytes);
bool BusMasterRead(const void* node, uint64_t busAddress, void* data, size_t bytes);
// Transfers refused since the last machine shut down.
uint64_t StrayDmaCount();

// End of a run: lists adapters never released and common buffers never freed in the debug log, frees them, and
// resets the placements and the stray count.
void ReportAndReleaseDmaLeftovers();

}  // namespace platform
