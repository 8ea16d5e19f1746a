// The picture controls mirrored into a board that takes them in REG_PROCAMP with brightness as an offset from 128,
// latched by a change of the register's value: what the polling thread writes before it checks a channel's input.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/shared_word.h"
#include "driver/forms/device/board_registers.h"

namespace forms {

// REG_PROCAMP's value for the stored controls: brightness - 128 in byte 0, then contrast, hue and saturation. Each
// control keeps its low 8 bits, so that a value outside 0-255 cannot spill into its neighbour's byte (and then never
// read back as written, costing a rewrite on every poll).
constexpr ULONG ProcampValue(LONG brightness, LONG contrast, LONG hue, LONG saturation) {
  return (static_cast<ULONG>(saturation) & 0xFF) << 24 | (static_cast<ULONG>(hue) & 0xFF) << 16 |
         (static_cast<ULONG>(contrast) & 0xFF) << 8 | (static_cast<ULONG>(brightness - 128) & 0xFF);
}
static_assert(ProcampValue(136, 136, 0, 132) == 0x84008808, "the values channels start with");

// The family's Device derives from this form and gives it ReadRegister, WriteRegister and the controls m_nBrightness,
// m_nContrast, m_nHue, m_nSaturation and m_nSharpness[ch] (PictureControls).
template <class Device>
struct ProcampMirror {
  // Add's values for channel ch, which the board is first given: brightness and contrast 136, saturation 132, hue and
  // sharpness 0.
  void SetMirroredStartControls(ULONG ch) {
    Device& device = static_cast<Device&>(*this);
    device.m_nBrightness[ch] = 136;
    device.m_nContrast[ch] = 136;
    device.m_nSaturation[ch] = 132;
    device.m_nHue[ch] = 0;
    device.m_nSharpness[ch] = 0;
  }

  // Whatever the board reports, the register is rewritten while it differs from the stored values: value + 1 first,
  // then 20 ms later the value, which the board takes as it changes. Sleeps: PASSIVE_LEVEL only.
  void MirrorPictureControls(ULONG ch) {
    Device& device = static_cast<Device&>(*this);
    const ULONG wanted = ProcampValue(LoadShared(device.m_nBrightness[ch]), LoadShared(device.m_nContrast[ch]),
                                      LoadShared(device.m_nHue[ch]), LoadShared(device.m_nSaturation[ch]));
    if (device.ReadRegister(reg::Procamp(ch)) == wanted) return;
    device.WriteRegister(reg::Procamp(ch), wanted + 1);
    LARGE_INTEGER latch;
    latch.QuadPart = kLatchDelay;
    KeDelayExecutionThread(KernelMode, FALSE, &latch);
    device.WriteRegister(reg::Procamp(ch), wanted);
  }

 private:
  static constexpr LONGLONG kLatchDelay = -200000;  // 20 ms, relative, in 100 ns units
};

}  // namespace forms
