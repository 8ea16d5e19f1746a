// The video capture filter form's definitions: Create with the settings value and Match Input, and the client-slot
// helpers. Included only by a family's instantiation file.
#pragma once

#include "driver/common/ks_guids.h"
#include "driver/common/shared_word.h"
#include "driver/forms/video/video_filter.h"
#include "driver/lib/ks/capture_channel_info.h"
#include "driver/lib/ks/capture_settings.h"

namespace forms {

// The settings value a filter runs with when the board has no valid stored one: the family's own
// (`Family::kDefaultCaptureSettings`) where it names one, else the common default.
template <class Family>
constexpr ULONG DefaultCaptureSettings() {
  if constexpr (requires { Family::kDefaultCaptureSettings; })
    return Family::kDefaultCaptureSettings;
  else
    return CAPTURE_SETTINGS_DEFAULT;
}

template <class Family>
void CVideoCaptureFilter<Family>::Construct(PKSFILTER filter) {
  m_pKsFilter = filter;
  this->InitializeFilterExtras();
  m_pDevice = static_cast<Device*>(KsFilterGetDevice(filter)->Context);
  m_nComponentVersion = filter->Descriptor->ComponentId != nullptr ? filter->Descriptor->ComponentId->Version : 0;
  m_nChannel = m_nComponentVersion >= 1 && m_nComponentVersion <= Family::kMaxVideoChannels
                   ? static_cast<LONG>(m_nComponentVersion) - 1
                   : 0;
  Active = Family::kNoSlot;
  for (volatile LONG& slot : m_PinSlot) slot = Family::kNoSlot;
  KeInitializeEvent(&m_WorkerWake, SynchronizationEvent, FALSE);
  m_nStreamState = -1;
  m_bProcessThreadIdle = 1;
  KeInitializeDpc(&m_TimerDpc, [](PKDPC, PVOID context, PVOID, PVOID) {
    static_cast<CVideoCaptureFilter*>(context)->TimerTick();
  }, this);
  KeInitializeTimer(&m_Timer);
}

template <class Family>
void CVideoCaptureFilter<Family>::Free(PVOID context) {
  auto* filter = static_cast<CVideoCaptureFilter*>(context);
  filter->Drain();
  ExFreePoolWithTag(filter, Family::kFilterContextTag);
}

template <class Family>
NTSTATUS CVideoCaptureFilter<Family>::DispatchCreate(PKSFILTER filter, PIRP irp) {
  NTSTATUS status = STATUS_SUCCESS;
  auto* context = static_cast<CVideoCaptureFilter*>(
      ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(CVideoCaptureFilter), Family::kFilterContextTag));
  if (context == nullptr) {
    status = STATUS_INSUFFICIENT_RESOURCES;
  } else {
    RtlZeroMemory(context, sizeof *context);
    context->Construct(filter);
    status = KsAddItemToObjectBag(filter->Bag, context, Free);
    if (!NT_SUCCESS(status)) {
      Free(context);
      context = nullptr;
    } else {
      filter->Context = context;
    }
  }
  const ULONG settings = ReadCaptureSettings(KsFilterGetDevice(filter)->PhysicalDeviceObject,
                                            DefaultCaptureSettings<Family>());
  if (!NT_SUCCESS(status)) return status;

  context->m_bTimerMode = (settings & CAPTURE_SETTINGS_FIXED_FRAME_RATE) != 0 ? 1 : 0;
  if ((settings & CAPTURE_SETTINGS_MATCH_INPUT) == 0) return STATUS_SUCCESS;

  // Match Input: this filter's pins offer their own copy of the list with the current input's range first.
  RtlCopyMemory(context->m_RangeCopy, Family::kDataRanges, sizeof context->m_RangeCopy);
  CaptureChannelInfo input;
  if (Family::GetInputSignalInfo(context, &input)) context->PromoteInputDataRange(input.Width, input.Height);

  status = KsEdit(filter, &filter->Descriptor, Family::kDescriptorEditTag);
  if (!NT_SUCCESS(status)) return status;
  auto* descriptor = const_cast<KSFILTER_DESCRIPTOR*>(filter->Descriptor);
  const ULONGLONG pinTableBytes = static_cast<ULONGLONG>(descriptor->PinDescriptorsCount) * descriptor->PinDescriptorSize;
  if (descriptor->PinDescriptorSize < sizeof(KSPIN_DESCRIPTOR_EX) || pinTableBytes > 0xFFFFFFFFull)
    return STATUS_INVALID_PARAMETER;
  status = KsEditSized(filter, reinterpret_cast<PVOID*>(const_cast<KSPIN_DESCRIPTOR_EX**>(&descriptor->PinDescriptors)),
                       static_cast<ULONG>(pinTableBytes),
                       static_cast<ULONG>(pinTableBytes), Family::kDescriptorEditTag);
  if (!NT_SUCCESS(status)) return status;
  auto* pins = reinterpret_cast<PUCHAR>(const_cast<KSPIN_DESCRIPTOR_EX*>(descriptor->PinDescriptors));
  for (ULONG i = 0; i < descriptor->PinDescriptorsCount; ++i) {
    auto* pin = reinterpret_cast<KSPIN_DESCRIPTOR_EX*>(pins + i * descriptor->PinDescriptorSize);
    KSPIN_DESCRIPTOR& ks = pin->PinDescriptor;
    if (ks.DataRangesCount == Family::kVideoRangeCount && ks.DataRanges != nullptr &&
        IsEqualGUID(ks.DataRanges[0]->MajorFormat, ks_guids::kFormatTypeVideo))
      ks.DataRanges = context->m_RangeCopy;
  }
  return status;
}

// Whether the family's Match Input takes the first YUY2 range of the input's size whatever its rate
// (kMatchInputBySizeAlone), rather than the one at 60 where the size has one.
template <class Family>
constexpr bool MatchesInputBySizeAlone() {
  if constexpr (requires { Family::kMatchInputBySizeAlone; })
    return Family::kMatchInputBySizeAlone;
  else
    return false;
}

template <class Family>
void CVideoCaptureFilter<Family>::PromoteInputDataRange(ULONG width, ULONG height) {
  LONG winner = -1;
  for (ULONG i = 0; i < Family::kVideoRangeCount; ++i) {
    const PKSDATARANGE range = m_RangeCopy[i];
    if (range == nullptr || range->FormatSize < sizeof(KS_DATARANGE_VIDEO)) continue;
    const auto* video = reinterpret_cast<const KS_DATARANGE_VIDEO*>(range);
    const KS_BITMAPINFOHEADER& bmi = video->VideoInfoHeader.bmiHeader;
    const ULONG absHeight = static_cast<ULONG>(bmi.biHeight < 0 ? -bmi.biHeight : bmi.biHeight);
    if (static_cast<ULONG>(bmi.biWidth) != width || absHeight != height ||
        !IsEqualGUID(range->SubFormat, ks_guids::kSubtypeYuy2))
      continue;
    const LONGLONG interval = video->VideoInfoHeader.AvgTimePerFrame;
    const LONGLONG rate = interval > 0 ? 10000000 / interval : 0;
    if (rate == 60 || MatchesInputBySizeAlone<Family>()) {
      winner = static_cast<LONG>(i);
      break;
    }
    if (winner < 0) winner = static_cast<LONG>(i);
  }
  if (winner <= 0) return;
  const PKSDATARANGE promoted = m_RangeCopy[winner];
  for (LONG i = winner; i > 0; --i) m_RangeCopy[i] = m_RangeCopy[i - 1];
  m_RangeCopy[0] = promoted;
}

template <class Family>
ULONG CVideoCaptureFilter<Family>::FindFreeVideoSlot() {
  const ULONG ch = static_cast<ULONG>(m_nChannel);
  for (ULONG slot = 0; slot < Family::kSlotsPerChannel; ++slot) {
    if (Family::ClaimVideoSlot(m_pDevice, ch, slot)) return slot;  // claimed under the slot's lock
  }
  return Family::kNoSlot;
}

// The lowest allocated slot among those this filter's own pins hold; another filter's slot never counts.
template <class Family>
ULONG CVideoCaptureFilter<Family>::FindActiveVideoSlot() {
  ULONG found = Family::kNoSlot;
  for (const volatile LONG& held : m_PinSlot) {
    const ULONG slot = static_cast<ULONG>(LoadShared(held));
    if (slot < found && Family::VideoSlotAllocated(m_pDevice, static_cast<ULONG>(m_nChannel), slot)) found = slot;
  }
  return found;
}

template <class Family>
void CVideoCaptureFilter<Family>::SelectActiveVideoSlot() {
  StoreShared(Active, static_cast<LONG>(FindActiveVideoSlot()));
}

// Whether any client slot of the channel is allocated, whichever filter's pin holds it.
template <class Family>
bool CVideoCaptureFilter<Family>::ChannelHasClient() {
  for (ULONG slot = 0; slot < Family::kSlotsPerChannel; ++slot)
    if (Family::VideoSlotAllocated(m_pDevice, static_cast<ULONG>(m_nChannel), slot)) return true;
  return false;
}

// The worker moves to the new set of slots at once: a wait on the old set could outlast every frame of the new.
template <class Family>
void CVideoCaptureFilter<Family>::AttachVideoSlot(ULONG pinId, ULONG slot) {
  StoreShared(m_PinSlot[pinId], static_cast<LONG>(slot));
  KeSetEvent(&m_WorkerWake, IO_NO_INCREMENT, FALSE);
}

// Called before the slot's buffers are released, so that the worker no longer waits on a slot that another filter
// may take next.
template <class Family>
void CVideoCaptureFilter<Family>::DetachVideoSlot(ULONG pinId) {
  StoreShared(m_PinSlot[pinId], static_cast<LONG>(Family::kNoSlot));
  KeSetEvent(&m_WorkerWake, IO_NO_INCREMENT, FALSE);
}

template <class Family>
NTSTATUS CVideoCaptureFilter<Family>::DispatchProcess(PKSFILTER filter, PKSPROCESSPIN_INDEXENTRY index) {
  auto* context = filter != nullptr ? static_cast<CVideoCaptureFilter*>(filter->Context) : nullptr;
  if (context == nullptr || index == nullptr || LoadShared(context->m_bFilterStopping)) return STATUS_PENDING;
  return context->ProcessPins(index);
}

}  // namespace forms
