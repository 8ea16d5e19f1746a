// The family-7 board's registers, read and written straight through the mapped window: no loss state.
#include "driver/families/f7/device/device.h"

namespace family7 {

ULONG Device::ReadRegister(ULONG offset) {
  if (m_pRegisters == nullptr) return reg::kAllOnes;
  return READ_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(m_pRegisters + offset));
}

void Device::WriteRegister(ULONG offset, ULONG value) {
  if (m_pRegisters == nullptr) return;
  WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(m_pRegisters + offset), value);
  KeMemoryBarrier();
}

void Device::UpdateEnableBits(ULONG offset, ULONG bits, bool set) {
  const ULONG value = ReadRegister(offset);
  WriteRegister(offset, set ? (value | bits) : (value & ~bits));
}

}  // namespace family7
