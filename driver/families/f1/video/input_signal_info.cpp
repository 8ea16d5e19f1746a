// A careful read of a channel's input geometry from the board, for Match Input and the channel property.
#include "driver/common/shared_word.h"
#include "driver/families/f1/device/registers.h"
#include "driver/families/f1/video/video_filter.h"

namespace family1 {

bool GetInputSignalInfo(const CVideoCaptureFilter* filter, CaptureChannelInfo* answer) {
  *answer = CaptureChannelInfo{static_cast<ULONG>(filter->m_nChannel) + 1, 0, 0, 0};
  const ULONG ch = static_cast<ULONG>(filter->m_nChannel);
  if (ch >= kMaxVideoChannels) return false;
  Device* device = filter->m_pDevice;
  if (!ExAcquireRundownProtection(&device->m_RundownRef)) return false;

  bool valid = false;
  ULONG size = 0;
  ULONG status = 0;
  // The window is read only once the board is up: a start arms the rundown protection again before it maps the
  // window, and the flag, set after the mapping, orders this read of the pointer after the start's write of it.
  if (!device->IsLost() && !LoadShared(device->m_bStopping) && LoadShared(device->m_bHardwareInitialized) &&
      LoadShared(device->m_dwPowerState) == static_cast<LONG>(kPowerD0) && device->m_pRegisters != nullptr) {
    status = device->ReadRegister(reg::kInputStatus);
    if (status != reg::kAllOnes && (status & (1u << ch)) != 0) {
      size = device->ReadRegister(reg::InputSize(ch));
      const ULONG sizeAgain = device->ReadRegister(reg::InputSize(ch));
      const ULONG statusAgain = device->ReadRegister(reg::kInputStatus);
      // Two equal reads of each: a geometry the board is changing right now is not reported.
      valid = size != reg::kAllOnes && size == sizeAgain && status == statusAgain && !device->IsLost();
    }
  }
  ExReleaseRundownProtection(&device->m_RundownRef);
  if (!valid) return false;

  const ULONG width = size & 0xFFFF;
  ULONG height = size >> 16;
  if ((status >> (ch + 8)) & 1) height *= 2;
  if (width == 0 || height == 0 || width > 1920 || height > 1200) return false;
  answer->Width = width;
  answer->Height = height;
  return true;
}

}  // namespace family1
