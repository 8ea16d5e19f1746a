// The board's PCI Express link as the driver reports it after programming the DMA addresses: lane count and speed,
// which the message frames show while an input has no signal.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/board_registers.h"

namespace forms {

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
