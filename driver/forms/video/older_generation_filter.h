// The video capture filter of board families 7 to 9 over a family description: its context (the settings value, the
// frame timer, the Match Input copy of the range list, the client slot the filter holds on its channel, the worker),
// its stream start and stop, and the filter dispatch the family's descriptors point at. One pin per filter.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/pool_object.h"
#include "driver/forms/video/frame_timer.h"

namespace forms {

// `Family` gives the filter:
// - Device, with StartVideoChannel(ch), StopVideoChannel(ch), ClaimVideoSlot(ch, slot), AllocVideoBuffer(ch, slot),
//   RleaseVideoBuffer(ch, slot), VideoSlotAllocated(ch, slot) and m_VideoSlots[ch].Events[slot];
// - Pin, the capture pin's object (the pin's Context), with LONG Process(PKSPROCESSPIN);
// - kMaxVideoChannels, kSlotsPerChannel (kNoSlot = kSlotsPerChannel), kVideoRangeCount and kDataRanges (its list);
// - kFilterContextTag and kDescriptorEditTag, the pool tags of the context and of Match Input's descriptor edits;
// - static bool ReadInputSize(Device*, ULONG ch, ULONG* width, ULONG* height): the channel's input size, a field's
//   lines doubled, read consistently; false without signal or while it changes;
// - static bool BoardStopped(const Device*): the board is stopped, so that no frame will land.
template <class Family>
struct OlderGenerationFilter : PoolObject {
  using Device = typename Family::Device;
  static constexpr ULONG kNoSlot = Family::kSlotsPerChannel;

  ULONG m_dwSettings;  // the board's capture settings value, read at Create
  FrameTimer m_FrameTimer;
  PKSDATARANGE m_RangeCopy[Family::kVideoRangeCount];
  LONG m_nComponentVersion;
  LONG m_nChannel;  // 0 to kMaxVideoChannels - 1
  volatile LONG Active;  // the client slot this filter holds on its channel; kNoSlot for none
  Device* m_pDevice;
  LONG m_nStreamState;  // -1 never started, 1 streaming, 0 stopped
  volatile LONG m_bProcessThreadIdle;  // 1 while no worker runs; set to ask the worker to end
  HANDLE m_hProcessThread;
  KEVENT m_ProcessThreadExit;
  ULONG m_bSlotBufferHeld;  // the Active slot's buffer was allocated for this filter
  PKSFILTER m_pKsFilter;
  volatile LONG m_bStreamStopped;
  LONGLONG m_qwFrameInterval;  // the stream's, in 100 ns units: the worker's pace while the board is stopped

  explicit OlderGenerationFilter(PKSFILTER filter);
  // Stops the timer and the worker once more and gives back a slot still held.
  ~OlderGenerationFilter();
  static NTSTATUS DispatchCreate(PKSFILTER filter, PIRP irp);
  static NTSTATUS DispatchProcess(PKSFILTER filter, PKSPROCESSPIN_INDEXENTRY index);
  static void Free(PVOID context);

  // A free slot of the channel taken for this filter with its buffer, or STATUS_INSUFFICIENT_RESOURCES with nothing
  // taken; the slot is kept until ReleaseSlot, across stream stops and starts.
  NTSTATUS ReserveSlot();
  void ReleaseSlot();
  void StartStream(LONGLONG frameInterval);
  void StopStream();

 private:
  bool OtherSlotOfChannelAllocated();
  NTSTATUS StartProcessThread();
  void StopProcessThread();
  static void ProcessThread(PVOID context);
  void ProcessOnce();
};

template <class Family>
inline constexpr KSFILTER_DISPATCH kOlderGenerationFilterDispatch = {
    .Create = OlderGenerationFilter<Family>::DispatchCreate,
    .Close = nullptr,
    .Process = OlderGenerationFilter<Family>::DispatchProcess,
    .Reset = nullptr,
};

}  // namespace forms
