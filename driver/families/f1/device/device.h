// Board family 1's per-board context and the operations of its device side.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f1/device/description.h"
#include "driver/forms/device/capture_device.h"
#include "driver/forms/device/frame_split.h"
#include "driver/forms/device/two_part_board.h"
#include "driver/forms/device/two_part_delivery.h"

namespace family1 {

constexpr ULONG kMaxVideoChannels = Description::kMaxVideoChannels;
constexpr ULONG kAudioChannels = Description::kAudioChannels;
constexpr ULONG kLineInIndex = Description::kLineInIndex;
constexpr ULONG kSlotsPerChannel = Description::kSlotsPerChannel;
constexpr ULONG kNoSlot = kSlotsPerChannel;
constexpr ULONG kCaptureBuffersPerSlot = Description::kCaptureBuffersPerSlot;
constexpr ULONG kDmaBlocks = Description::kDmaBlocks;
constexpr ULONG kDmaBlockSize = Description::kDmaBlockSize;
constexpr ULONG kAudioChunkSize = Description::kAudioChunkSize;
constexpr ULONG kCaptureBufferSize = Description::kCaptureBufferSize;
constexpr ULONG kFormatCodeYuy2 = forms::kFormatCodeYuy2;
constexpr ULONG kPowerD0 = forms::kPowerD0;

using ChannelFormat = forms::ChannelFormat;
using FrameBufferState = forms::FrameBufferState;
using VideoSlots = forms::VideoSlots<Description>;
using AudioSlots = forms::AudioSlots<Description>;

using FrameSplit = forms::FrameSplit;
using forms::SplitFrame;
using forms::TransportFrameBytes;

struct Device;
struct ChannelWorkContext {
  Device* Owner;
  ULONG Channel;
};

// The board's interrupt routine, which the start resources connect.
BOOLEAN InterruptService(PKINTERRUPT interrupt, PVOID context);

// The device forms over family 1's description (see CaptureDevice) and its frame-part delivery from the two-part
// board's registers; the members below are family 1's own, with the hooks the forms call.
struct Device : forms::CaptureDevice<Description, Device, InterruptService>,
                forms::TwoPartDelivery<Description, Device>,
                forms::TwoPartBoard<Description, Device> {
  ULONG m_bReferenceNv12;
  volatile LONG m_bStopping;
  UCHAR m_bStopComplete;
  UCHAR m_bRundownWaited;
  UCHAR m_bQuarantine;
  ULONGLONG m_qwHotplugId;
  EX_RUNDOWN_REF m_RundownRef;
  ChannelWorkContext m_WorkContext[kMaxVideoChannels];
  WORK_QUEUE_ITEM m_WorkItem[kMaxVideoChannels];
  volatile LONG m_bWorkQueued[kMaxVideoChannels];
  volatile LONG m_bWorkBusy[kMaxVideoChannels];
  KDPC m_VideoDpc[kMaxVideoChannels];
  UCHAR m_nHwMinor;
  LONGLONG m_llFrameRateValue[kMaxVideoChannels];

  // Identification.
  LONG GetHardWare();
  void SetChannelCounts();

  // Start-up.
  NTSTATUS StartKSThread();

  // The capture engine's view of family 1 (the forms' hooks): the interrupt sources of the board's channels, and the
  // rundown reference around a channel start or stop.
  ULONG InterruptEnableMask();
  bool BeginBoardAccess();
  void EndBoardAccess();

  // Input monitor: the input rule.
  bool AcceptsInput(ULONG width, ULONG height, ULONG interlaced);

  // Teardown and power.
  void PnpStop();
  void QuiesceHardware();
  NTSTATUS CheckBusy();
  void StopKSThread();
  void HotplugLog(const char* event);
};

// Thread, interrupt, DPC and work-item routines.
void KSThread(PVOID context);
void VideoDpc(PKDPC dpc, PVOID context, PVOID channel, PVOID device);
void VideoWorkItem(PVOID context);

inline Device* DeviceOf(PKSDEVICE device) { return static_cast<Device*>(device->Context); }

}  // namespace family1
