// A simulated capture board in a PCI slot.
#include "sim/board.h"

#include "sim/product_line.h"

namespace sim {
namespace {

// Each board gets its own BAR window and interrupt line, as a BIOS would assign them.
uint32_t g_nextSlot = 0;

}  // namespace

Board::Board(PciIdentity identity) : identity_(identity) {
  uint32_t slot = g_nextSlot++;
  resources_.barAddress = 0xF0000000ull + static_cast<uint64_t>(slot) * 0x100000;
  resources_.barLength = 0x10000;
  resources_.interruptVector = 16 + slot;
  resources_.interruptLevel = 5;
}

std::vector<uint8_t> Board::HardwareIdProperty(unsigned query) {
  std::vector<uint8_t> bytes = hardwareIdFaults_.replaceWith ? *hardwareIdFaults_.replaceWith
                                                             : MultiStringBytes(HardwareIds(identity_));
  if (query > 0) bytes.insert(bytes.end(), hardwareIdFaults_.appendAfterFirstQuery.begin(),
                              hardwareIdFaults_.appendAfterFirstQuery.end());
  return bytes;
}

uint32_t Board::ReadConfigDword(uint32_t offset) {
  switch (offset) {
    case 0x00: return static_cast<uint32_t>(identity_.deviceId) << 16 | identity_.vendorId;
    case 0x08: return 0x04000000u | identity_.revision;  // multimedia controller, video
    case 0x2C: return identity_.subsystem;
    default: return 0;
  }
}

PciIdentity ProductIdentity(uint16_t vendorId, uint16_t deviceId) {
  return PciIdentity{vendorId, deviceId, 0x00011E7B, 0x01};
}

PciIdentity FirstIdentityOfFamily(uint32_t boardFamily) {
  for (const ProductModel& model : kProductModels) {
    if (model.family == boardFamily) return ProductIdentity(model.vendorId, model.deviceId);
  }
  return PciIdentity{};
}

}  // namespace sim
