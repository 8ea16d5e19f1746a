// The polling thread: input presence and geometry per channel, output-format and picture-control registers kept in
// step, and wake-ups of the clients of a channel without signal.
#include "driver/common/shared_word.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/device/registers.h"
#include "driver/lib/ks/input_geometry.h"

namespace family1 {
namespace {

constexpr LONGLONG kPollInterval = -500000;   // 50 ms, relative, in 100 ns units
constexpr LONGLONG kSettleDelay = -1000000;   // 100 ms for a changed input to settle
constexpr ULONG kNoSignalWakeEvery = 11;      // polls of a channel without signal between client wake-ups

void Sleep100ns(LONGLONG relative) {
  LARGE_INTEGER interval;
  interval.QuadPart = relative;
  KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

}  // namespace

void KSThread(PVOID context) {
  auto* device = static_cast<Device*>(context);
  while (LoadShared(device->m_bThreadStopRequest) == 0) {
    if (LoadShared(device->m_bHardwareInitialized)) {
      for (ULONG pass = 0; pass < device->m_nVideoChannels; ++pass) device->PollInputSignals();
    }
    Sleep100ns(kPollInterval);
  }
  PsTerminateSystemThread(STATUS_SUCCESS);
}

void Device::PollInputSignals() {
  if (IsLost()) return;
  for (ULONG ch = 0; ch < m_nVideoChannels; ++ch) {
    const LONG noSignal = CheckInputSignal(ch);
    StoreShared(m_bNoSignal[ch], noSignal);
    if (!noSignal || !LoadShared(m_bVideoRunning[ch])) continue;
    // Wake every client of the channel on each 11th poll, so that all of them draw their message frames.
    if (++m_nNoSignalTicks[ch] < kNoSignalWakeEvery) continue;
    m_nNoSignalTicks[ch] = 0;
    for (ULONG s = 0; s < kSlotsPerChannel; ++s) {
      if (LoadShared(m_VideoSlots[ch].Allocated[s])) KeSetEvent(&m_VideoSlots[ch].Events[s], IO_NO_INCREMENT, FALSE);
    }
  }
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

  StoreShared(m_bNoSignal[ch], 1);
  Sleep100ns(kSettleDelay);
  SetInputFormat(ch, width, height, interlaced);
  return 1;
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
