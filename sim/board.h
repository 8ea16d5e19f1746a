// A simulated capture board in a PCI slot: its identity, resources and the bus-level fault knobs.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/kernel/pci_function.h"
#include "sim/pci_identity.h"

namespace sim {

// Faults of the bus's report of the board, for the driver's handling of bad hardware IDs.
struct HardwareIdFaults {
  std::optional<std::vector<uint8_t>> replaceWith;  // raw REG_MULTI_SZ bytes reported instead of the real ones
  std::vector<uint8_t> appendAfterFirstQuery;        // bytes added from the second query on (the list grew)
  bool reportFullLengthWhenCut = false;              // success and the full length although the buffer was short
};

class Board : public platform::PciFunction {
 public:
  explicit Board(PciIdentity identity);

  const PciIdentity& Identity() const { return identity_; }
  HardwareIdFaults& hardwareIdFaults() { return hardwareIdFaults_; }
  platform::PciResources& resources() { return resources_; }

  std::vector<uint8_t> HardwareIdProperty(unsigned query) override;
  bool ReportsFullLengthWhenCut() const override { return hardwareIdFaults_.reportFullLengthWhenCut; }
  uint32_t ReadConfigDword(uint32_t offset) override;
  platform::PciResources Resources() const override { return resources_; }

 private:
  PciIdentity identity_;
  HardwareIdFaults hardwareIdFaults_;
  platform::PciResources resources_;
};

// A board of the product line with this vendor and device ID: the product's subsystem and revision.
PciIdentity ProductIdentity(uint16_t vendorId, uint16_t deviceId);

// A board of the product line with its first hardware-ID row for `boardFamily` (1 to 9).
PciIdentity FirstIdentityOfFamily(uint32_t boardFamily);

}  // namespace sim
