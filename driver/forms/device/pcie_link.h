// The board's PCI Express link as the driver reports it after programming the DMA addresses: lane count and speed,
// which the message frames show while an input has no signal.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

namespace reg {
// Bit 0: 5 GT/s (else 2.5); bits 1-2: the lane count's code, x1, x2, x4 or x8. The same offset on every family's board.
constexpr ULONG kLinkStatus = 0x144;
}  // namespace reg

// The family's Device derives from this form and gives it ReadRegister.
template <class Device>
struct PcieLink {
  ULONG m_nLinkWidth;  // lanes
  ULONG m_nLinkSpeed;  // 5 or 2, the transfer rate rounded down in GT/s

  // A failed read (all ones) reports x8 at 5.
  void ReportPcieLink() {
    const ULONG status = static_cast<Device&>(*this).ReadRegister(reg::kLinkStatus);
    m_nLinkSpeed = (status & 1) != 0 ? 5 : 2;
    m_nLinkWidth = 1u << ((status >> 1) & 3);
    DbgPrint("[ZR]1 CTL PCIE-X%d(%dGbs)\n", m_nLinkWidth, m_nLinkSpeed);
  }
};

}  // namespace forms
