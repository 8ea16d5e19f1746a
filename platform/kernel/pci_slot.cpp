// The PCI slots of the machine: the bus services each plugged board uses, and the lookups of BARs and lines.
#include "platform/kernel/pci_slot.h"

#include <vector>

#include "platform/kernel/dma_memory.h"
#include "platform/kernel/interrupt_lines.h"

namespace platform {
namespace {

struct SlotRecord {
  PciSlot* slot;
  const void* node;
  PciFunction* board;
  PciResources resources;
  bool released;
};

std::mutex g_slotsLock;
std::vector<SlotRecord>& Slots() {
  static auto* slots = new std::vector<SlotRecord>;
  return *slots;
}

SlotRecord* RecordOf(PciSlot* slot) {
  for (SlotRecord& record : Slots())
    if (record.slot == slot) return &record;
  return nullptr;
}

}  // namespace

PciSlot::PciSlot(const void* node, PciFunction& board) : node_(node) {
  std::lock_guard<std::mutex> guard(g_slotsLock);
  Slots().push_back(SlotRecord{this, node, &board, PciResources{}, false});
}

PciSlot::~PciSlot() {
  SetInterruptLine(false);
  std::lock_guard<std::mutex> guard(g_slotsLock);
  std::vector<SlotRecord>& slots = Slots();
  for (auto it = slots.begin(); it != slots.end(); ++it) {
    if (it->slot == this) {
      slots.erase(it);
      break;
    }
  }
}

void PciSlot::AssignResources(const PciResources& resources) {
  {
    std::lock_guard<std::mutex> guard(g_slotsLock);
    SlotRecord* record = RecordOf(this);
    record->resources = resources;
    record->released = false;
  }
  std::lock_guard<std::mutex> guard(lock_);
  uint32_t vector = SystemVectorOfLine(resources.interruptVector);
  if (vector == vector_) return;
  // A line the board still holds high moves with it.
  if (asserted_) DriveInterruptLine(vector_, node_, false);
  vector_ = vector;
  if (asserted_) DriveInterruptLine(vector_, node_, true);
}

void PciSlot::Release() {
  std::lock_guard<std::mutex> guard(g_slotsLock);
  RecordOf(this)->released = true;
}

void PciSlot::SetInterruptLine(bool asserted) {
  std::lock_guard<std::mutex> guard(lock_);
  asserted_ = asserted;
  DriveInterruptLine(vector_, node_, asserted);
}

bool PciSlot::DmaWrite(uint64_t busAddress, const void* data, size_t bytes) {
  return BusMasterWrite(node_, busAddress, data, bytes);
}

bool PciSlot::DmaRead(uint64_t busAddress, void* data, size_t bytes) {
  return BusMasterRead(node_, busAddress, data, bytes);
}

std::optional<BarWindow> FindBarHolding(uint64_t address, uint64_t bytes) {
  std::lock_guard<std::mutex> guard(g_slotsLock);
  for (const SlotRecord& record : Slots()) {
    uint64_t start = record.resources.barAddress;
    uint64_t length = record.resources.barLength;
    if (record.released || length == 0) continue;
    if (address >= start && bytes <= length && address - start <= length - bytes)
      return BarWindow{record.node, record.board, start, length};
  }
  return std::nullopt;
}

bool IsBoardInterruptVector(uint32_t vector) {
  std::lock_guard<std::mutex> guard(g_slotsLock);
  for (const SlotRecord& record : Slots())
    if (SystemVectorOfLine(record.resources.interruptVector) == vector) return true;
  return false;
}

}  // namespace platform
