// Family 1's input rule for the polling thread: input presence and geometry per channel, and the output-format and
// picture-control registers kept in step.
#include "driver/common/shared_word.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/device/registers.h"
#include "driver/lib/ks/input_geometry.h"

namespace family1 {

void KSThread(PVOID context) {
  static_cast<Device*>(context)->RunPollingLoop();
  PsTerminateSystemThread(STATUS_SUCCESS);
}

LONG Device::CheckInputSignal(ULONG ch) {
  const ULONG status = ReadRegister(reg::kInputStatus);
  if (IsLost()) {
    StoreShared(m_bNoSignal[ch], 1);
    return 1;
  }
  const ULONG interlaced = (status >> (8 + ch)) & 1;
  if ((status & (1u << ch)) == 0) return 1;

  ChannelFormat& current = m_ChannelFormat[ch][0];
  if (m_bExtendedStatus) {
    StoreShared(current.InputRate, ReadRegister(reg::InputRate(ch)));
    const ULONG outputWidth = LoadShared(current.OutputWidth);
    const ULONG outputHeight = LoadShared(current.OutputHeight);
    const ULONG outputRate = LoadShared(current.OutputRate);
    const ULONG outputSize = ReadRegister(reg::OutputSize(ch));
    if ((outputSize & 0xFFFF) != outputWidth || (outputSize >> 16) != outputHeight)
      WriteRegister(reg::OutputSize(ch), outputWidth | outputHeight << 16);
    if (ReadRegister(reg::OutputRate(ch)) != outputRate) WriteRegister(reg::OutputRate(ch), outputRate);
    if (m_bHwProcAmp) {
      // Each control is one byte of the register; the stored values stay as they were set.
      const ULONG brightness = static_cast<ULONG>(LoadShared(m_nBrightness[ch])) & 0xFF;
      const ULONG contrast = static_cast<ULONG>(LoadShared(m_nContrast[ch])) & 0xFF;
      const ULONG hue = static_cast<ULONG>(LoadShared(m_nHue[ch])) & 0xFF;
      const ULONG saturation = static_cast<ULONG>(LoadShared(m_nSaturation[ch])) & 0xFF;
      const ULONG wanted = saturation << 24 | hue << 16 | contrast << 8 | brightness;
      if (ReadRegister(reg::Procamp(ch)) != wanted) WriteRegister(reg::Procamp(ch), wanted);
    }
    StoreShared(current.Hdcp, (ReadRegister(reg::kHdcpStatus) >> ch) & 1);
  } else {
    StoreShared(current.Hdcp, 0);
  }

  const ULONG size = ReadRegister(reg::InputSize(ch));
  const ULONG width = size & 0xFFFF;
  const ULONG height = size >> 16;
  if (!IsSupportedInputFormat(width, height, interlaced) || !forms::IsDeliverableGeometry(m_nTransport, width, height)) return 1;
  if (width == LoadShared(current.InputWidth) && height == LoadShared(current.InputHeight) &&
      interlaced == LoadShared(current.Interlaced))
    return 0;

  return SettleAndSetInputFormat(ch, width, height, interlaced);
}

void Device::RefreshInputFormat(ULONG ch) {
  const ULONG status = ReadRegister(reg::kInputStatus);
  if (IsLost()) return;
  const ULONG interlaced = (status >> (8 + ch)) & 1;
  const ULONG size = ReadRegister(reg::InputSize(ch));
  const ULONG width = size & 0xFFFF;
  const ULONG height = size >> 16;
  if (!IsSupportedInputFormat(width, height, interlaced) || !forms::IsDeliverableGeometry(m_nTransport, width, height)) return;
  const ChannelFormat& current = m_ChannelFormat[ch][0];
  if (width == LoadShared(current.InputWidth) && height == LoadShared(current.InputHeight) &&
      interlaced == LoadShared(current.Interlaced))
    return;
  SetInputFormat(ch, width, height, interlaced);
}

}  // namespace family1
