// Board family 2's per-board context and the operations of its device side: one video input written as four
// segments, its embedded audio and, on one model, a line-in, on the second-generation life cycle.
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f2/device/description.h"
#include "driver/families/f2/device/frame_segments.h"
#include "driver/forms/device/frame_split.h"
#include "driver/forms/device/second_generation_device.h"

namespace family2 {

constexpr ULONG kMaxVideoChannels = Description::kMaxVideoChannels;
constexpr ULONG kLineInIndex = Description::kLineInIndex;
constexpr ULONG kSlotsPerChannel = Description::kSlotsPerChannel;
constexpr ULONG kNoSlot = kSlotsPerChannel;
constexpr ULONG kCaptureBuffersPerSlot = Description::kCaptureBuffersPerSlot;
constexpr ULONG kDmaBlocks = Description::kDmaBlocks;
constexpr ULONG kAudioChunkSize = Description::kAudioChunkSize;
constexpr ULONG kFrameSentinel = forms::kFrameSentinel;

using ChannelFormat = forms::ChannelFormat;
using FrameBufferState = forms::FrameBufferState;
using VideoSlots = forms::VideoSlots<Description>;
using AudioSlots = forms::AudioSlots<Description>;

// The board's interrupt routine, which the start resources connect; its context is the Device.
BOOLEAN InterruptService(PKINTERRUPT interrupt, PVOID context);

// The device forms and the second-generation life cycle over family 2's description (see SecondGenerationDevice):
// one video channel, and a line-in on one model. The members below are family 2's own, with the hooks the forms call.
//
// What the video side reads: m_VideoSlots, m_ChannelFormat (record 0 of channel 0 holds the stored input geometry:
// width, height per field, interlaced; valid while m_bNoSignal[0] is 0), m_bNoSignal, m_bHwProcAmp, the picture
// controls m_nContrast to m_nSharpness, m_FormatLock, and MarkAbnormalExit() where a pin finds the board lost.
struct Device : forms::SecondGenerationDevice<Description, Device, InterruptService> {
  UCHAR m_nHwMinor;  // stored, not used

  // The four segments of channel 0's frame, as programmed into the board and copied by the delivery.
  FrameSegmentRecords m_FrameSegments;

  // The two halves of a frame, per video channel (only channel 0 carries frames). The interrupt routine latches the
  // half that landed (1 = segments 0 and 1, 0 = segments 2 and 3), the delivery takes it (kNoHalfLatched is left);
  // the delivery pairs a second half only with the first half it accepted just before it, of the same geometry.
  static constexpr LONG kNoHalfLatched = -1;
  volatile LONG m_nLatchedPart[kMaxVideoChannels];
  volatile LONG m_bFirstPartSeen[kMaxVideoChannels];
  // Set by the interrupt routine when it drops a half that landed during a copy: the next delivery forgets its first
  // half, so that the halves of two frames are never joined.
  volatile LONG m_bResync[kMaxVideoChannels];
  // Set when new segment lengths are programmed: a frame the board began at the old lengths may still land, so no
  // first half is taken until a second half has landed.
  volatile LONG m_bAwaitSecondHalf[kMaxVideoChannels];
  // Accepted first halves, counted: a slot records the number of the frame whose first half it took, and only that
  // frame's second half completes its buffer. Only the channel's work item touches it.
  ULONG m_nFrameNumber[kMaxVideoChannels];

  // Identification: versions, board index, counts and the version-dependent registers; segments and formats back to
  // 1920 x 1080.
  LONG GetHardWare();

  // The DMA blocks' and the capture engine's view of family 2 (the forms' hooks): block i holds segment i, the
  // interrupt sources the board raises, and what the engine's reset makes void.
  ULONG PartLengthOfBlock(ULONG i);
  ULONG InterruptEnableMask();
  void OnEngineReset();

  // The polling checks' view: the input rule, and the geometry change that reprograms the segments.
  bool AcceptsInput(ULONG width, ULONG height, ULONG interlaced);
  void SetInputFormat(ULONG ch, ULONG width, ULONG height, ULONG interlaced);
  // Cuts channel ch's frames of width x height into m_FrameSegments: 1, or -1 (records unchanged) for any channel
  // but 0 or a frame the segments cannot hold.
  LONG FrameSegments(ULONG ch, ULONG width, ULONG height);

  // The latched half of channel ch's frame into every allocated slot: 0 when it was taken, -1 when dropped.
  LONG DeliverVideoFrame(ULONG ch);
  // Marks full, in the slots of `tookSecondHalf` (a bit per slot) that hold both halves of `frame`, the buffer of
  // that frame when it is `intact`; the others drop it.
  void CompleteFrame(ULONG ch, ULONG frame, ULONG tookSecondHalf, bool intact, ULONG width, ULONG height,
                     ULONG interlaced);
  // Channel ch's half-frame state back to "waiting for a first half".
  void ForgetFirstHalf(ULONG ch);

  // Add's hook: what channel ch starts with beyond the shared defaults (no half latched).
  void OnAddChannel(ULONG ch);
};

// Add: a zeroed Device in D0 with no thread, as the KSDEVICE's Context, with the routine that creates the board's
// filter factories at start.
NTSTATUS PnpAdd(PKSDEVICE device, Device::FilterFactoryCreator createFilterFactories);

inline Device* DeviceOf(PKSDEVICE device) { return static_cast<Device*>(device->Context); }

}  // namespace family2
