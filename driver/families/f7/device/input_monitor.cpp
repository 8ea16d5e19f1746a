// The family-7 input monitor: the polling thread every 200 ms from the board's start to its stop, each pass writing
// changed picture controls to the board and checking every input's presence and size, and the input geometry it
// stores with the frame split that follows from it.
#include "driver/families/f7/device/device.h"
#include "driver/forms/device/frame_split.h"

namespace family7 {
namespace {

constexpr LONGLONG kPollInterval = -2000000;    // 200 ms, relative, in 100 ns units
constexpr LONGLONG kProcAmpNudge = -200000;     // 20 ms between the two picture-control writes
// Largest input sizes the channel takes, as REG_INPUT_SIZE words (height << 16 | width): up to 1080 lines, or 540
// lines per field.
constexpr ULONG kProgressiveSizeLimit = 0x04390000;
constexpr ULONG kFieldSizeLimit = 0x021D0000;
// The delivery takes a frame's first part less its last four lines from the first part: a frame needs five lines in
// its first part to deliver.
constexpr ULONG kFirstPartLinesMin = 5;

void Sleep100ns(LONGLONG interval) {
  LARGE_INTEGER relative;
  relative.QuadPart = interval;
  KeDelayExecutionThread(KernelMode, FALSE, &relative);
}

// REG_PROCAMP as the board takes it: brightness less 128, contrast, hue and saturation, a byte each. Each value is
// cut to its byte, so that a stored value outside 0 to 255 never spills into its neighbour's.
ULONG ProcAmpWord(LONG brightness, LONG contrast, LONG hue, LONG saturation) {
  return (static_cast<ULONG>(brightness - 128) & 0xFF) | (static_cast<ULONG>(contrast) & 0xFF) << 8 |
         (static_cast<ULONG>(hue) & 0xFF) << 16 | (static_cast<ULONG>(saturation) & 0xFF) << 24;
}

}  // namespace

// Any transport other than YUY2 cuts frames at 12 bits a pixel.
void Device::SetFrameSplit(ULONG ch, ULONG width, ULONG height) {
  m_nFirstPartLength[ch] = forms::SplitFrame(m_nTransport != 0 ? 1 : 0, ch, width, height).FirstLength;
}

// Under the channel's format lock, so that the delivery reads the geometry, its split and the wait for frames cut at
// it as one: the board's part length is written before the wait begins, so that the second part which ends it
// belongs to a frame cut at the old length at the latest.
void Device::SetInputFormat(ULONG ch, ULONG width, ULONG height, ULONG interlaced) {
  KLOCK_QUEUE_HANDLE lock;
  KeAcquireInStackQueuedSpinLock(&m_FormatLock[ch], &lock);
  ChannelFormat& format = m_ChannelFormat[ch][0];
  StoreShared(format.InputWidth, width);
  StoreShared(format.InputHeight, height);
  StoreShared(format.Interlaced, interlaced);
  SetFrameSplit(ch, width, height);
  if (m_pRegisters != nullptr) WriteRegister(reg::PartLength(ch), m_nFirstPartLength[ch] / 16);
  m_bAwaitSecondPart[ch] = 1;
  KeReleaseInStackQueuedSpinLock(&lock);
}

// 1 without signal, else 0. A width above 1920 counts as a signal and changes nothing; a size the channel does not
// take keeps the stored one; a frame too small to deliver is no signal.
ULONG Device::CheckInputSignal(ULONG ch) {
  const ULONG status = ReadRegister(reg::kInputStatus) & 0xFFFF;
  if ((status & reg::InputPresentBit(ch)) == 0) return 1;
  const ULONG size = ReadRegister(reg::InputSize(ch));
  const ULONG width = size & 0xFFFF;
  const ULONG height = size >> 16;
  if (width > Description::kLargestWidth) return 0;
  const ULONG interlaced = (status & reg::InputInterlacedBit(ch)) != 0 ? 1 : 0;
  const bool taken = interlaced ? size < kFieldSizeLimit : size < kProgressiveSizeLimit;
  if (!taken) return 0;
  const ULONG transport = m_nTransport != 0 ? 1 : 0;
  const ULONG lineBytes = forms::TransportLineBytes(transport, width);
  if (width == 0 || height == 0 ||
      forms::SplitFrame(transport, ch, width, height).FirstLength / lineBytes < kFirstPartLinesMin)
    return 1;
  const ChannelFormat& format = m_ChannelFormat[ch][0];
  if (width != LoadShared(format.InputWidth) || height != LoadShared(format.InputHeight) ||
      interlaced != LoadShared(format.Interlaced))
    SetInputFormat(ch, width, height, interlaced);
  return 0;
}

// One pass over every channel, idle ones included; nothing wakes the clients of a channel without signal.
ULONG Device::PollInputSignals() {
  if (!LoadShared(m_bHardwareInitialized) || m_nVideoChannels == 0) return 0;
  for (ULONG ch = 0; ch < m_nVideoChannels; ++ch) {
    WritePictureControls(ch);
    StoreShared(m_bNoSignal[ch], static_cast<LONG>(CheckInputSignal(ch)));
  }
  return 0;
}

// A changed value goes to the board as the word plus one, then, 20 ms later, the word itself: the board takes a
// value only when its register changes.
void Device::WritePictureControls(ULONG ch) {
  const ULONG word = ProcAmpWord(LoadShared(m_nBrightness[ch]), LoadShared(m_nContrast[ch]), LoadShared(m_nHue[ch]),
                                 LoadShared(m_nSaturation[ch]));
  if (ReadRegister(reg::Procamp(ch)) == word) return;
  WriteRegister(reg::Procamp(ch), word + 1);
  Sleep100ns(kProcAmpNudge);
  WriteRegister(reg::Procamp(ch), word);
}

// The thread polls while the engine runs, whether or not a channel streams: the channel property (Tessel) and Match
// Input read the inputs it stores. It exits at its stop request.
void Device::KSThread(PVOID context) {
  auto* device = static_cast<Device*>(context);
  while (LoadShared(device->m_bThreadStopRequest) == 0) {
    if (LoadShared(device->m_bHardwareInitialized)) device->PollInputSignals();
    Sleep100ns(kPollInterval);
  }
  KeSetEvent(&device->m_ThreadExitEvent, IO_NO_INCREMENT, FALSE);
  PsTerminateSystemThread(STATUS_SUCCESS);
}

// A kernel handle: the thread is started from an application's state change, and the handle must not land in that
// process's table. A failed start leaves the stop request set, so that a later channel start tries again.
NTSTATUS Device::StartKSThread() {
  if (LoadShared(m_bThreadStopRequest) == 0) return STATUS_UNSUCCESSFUL;
  KeClearEvent(&m_ThreadExitEvent);
  StoreShared(m_bThreadStopRequest, 0);
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, nullptr, OBJ_KERNEL_HANDLE, nullptr, nullptr);
  const NTSTATUS status =
      PsCreateSystemThread(&m_hThread, THREAD_ALL_ACCESS, &attributes, nullptr, nullptr, KSThread, this);
  if (!NT_SUCCESS(status)) {
    m_hThread = nullptr;
    StoreShared(m_bThreadStopRequest, 1);
  }
  return status;
}

// Waits for the thread's exit event, then for the thread itself, so that none of its lines still runs once the driver
// may be unloaded.
void Device::StopKSThread() {
  if (!LoadShared(m_bThreadStarted)) return;
  StoreShared(m_bThreadStopRequest, 1);
  KeWaitForSingleObject(&m_ThreadExitEvent, Executive, KernelMode, FALSE, nullptr);
  KeClearEvent(&m_ThreadExitEvent);
  if (m_hThread != nullptr) {
    ZwWaitForSingleObject(m_hThread, FALSE, nullptr);
    ZwClose(m_hThread);
    m_hThread = nullptr;
  }
  StoreShared(m_bThreadStarted, 0);
}

}  // namespace family7
