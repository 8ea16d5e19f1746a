// Board family 1's video filter: Create with the settings value and Match Input, the client-slot helpers, and the
// four filter descriptors.
#include "driver/families/f1/video/video_filter.h"

#include "driver/common/ks_guids.h"
#include "driver/common/pool_tag.h"
#include "driver/common/shared_word.h"
#include "driver/lib/ks/capture_settings.h"
#include "driver/families/f1/video/input_signal_info.h"
#include "driver/families/f1/video/video_pin.h"
#include "driver/families/f1/video/video_properties.h"

namespace family1 {
namespace {

constexpr ULONG kContextTag = PoolTag("KCNw");
constexpr ULONG kEditTag = PoolTag("Zqvh");

// Returns whether the slot was taken before the call, so false with claimIfFree set means the
// caller has just claimed it. Test and claim share one hold of the slot's lock; split apart, two
// filters could both see the slot free and both take it.
bool SlotFlagSet(Device* device, ULONG ch, ULONG slot, bool claimIfFree) {
  KLOCK_QUEUE_HANDLE lock;
  KeAcquireInStackQueuedSpinLock(&device->m_VideoSlotLock[ch][slot], &lock);
  VideoSlots& slots = device->m_VideoSlots[ch];
  const bool taken = slots.Allocated[slot] != 0 || slots.Reserved[slot] != 0;
  if (!taken && claimIfFree) slots.Reserved[slot] = 1;
  KeReleaseInStackQueuedSpinLock(&lock);
  return taken;
}

// Looks at Allocated alone, so a slot that is merely reserved gives false, unlike in SlotFlagSet.
// The answer can be out of date once the lock is released.
bool SlotAllocated(Device* device, ULONG ch, ULONG slot) {
  KLOCK_QUEUE_HANDLE lock;
  KeAcquireInStackQueuedSpinLock(&device->m_VideoSlotLock[ch][slot], &lock);
  const bool allocated = device->m_VideoSlots[ch].Allocated[slot] != 0;
  KeReleaseInStackQueuedSpinLock(&lock);
  return allocated;
}

}  // namespace

static_assert(sizeof CVideoCaptureFilter::m_PinSlot / sizeof CVideoCaptureFilter::m_PinSlot[0] == kVideoPinCount,
              "one client slot per pin of the filter");

// Runs on memory that DispatchCreate has zeroed, so a field not set here starts at zero. The slot
// fields need kNoSlot written explicitly, because zero is a valid slot number.
void CVideoCaptureFilter::Construct(PKSFILTER filter) {
  m_pKsFilter = filter;
  m_pDevice = DeviceOf(KsFilterGetDevice(filter));
  m_nComponentVersion = filter->Descriptor->ComponentId != nullptr ? filter->Descriptor->ComponentId->Version : 0;
  // Component versions count from 1 and channels from 0: Version 3 gives channel 2. A missing id
  // or a Version out of range falls back to channel 0, which keeps m_nChannel a valid array index.
  m_nChannel = m_nComponentVersion >= 1 && m_nComponentVersion <= kMaxVideoChannels
                   ? static_cast<LONG>(m_nComponentVersion) - 1
                   : 0;
  Active = kNoSlot;
  for (volatile LONG& slot : m_PinSlot) slot = kNoSlot;
  KeInitializeEvent(&m_WorkerWake, SynchronizationEvent, FALSE);
  m_nStreamState = -1;
  m_bProcessThreadIdle = 1;
  KeInitializeDpc(&m_TimerDpc, [](PKDPC, PVOID context, PVOID, PVOID) {
    static_cast<CVideoCaptureFilter*>(context)->TimerTick();
  }, this);
  KeInitializeTimer(&m_Timer);
}

// The object bag calls this when the filter goes away, and DispatchCreate calls it when the bag
// refused the context. Drain comes first because the timer, its DPC and the events are embedded in
// the block being freed.
void CVideoCaptureFilter::Free(PVOID context) {
  auto* filter = static_cast<CVideoCaptureFilter*>(context);
  filter->Drain();
  ExFreePoolWithTag(filter, kContextTag);
}

// Builds the context, hands it to the filter's object bag, then applies the settings. Once the bag
// has accepted the context, later failures simply return: the bag frees it, and nothing here may
// free it again.
NTSTATUS CVideoCaptureFilter::DispatchCreate(PKSFILTER filter, PIRP irp) {
  NTSTATUS status = STATUS_SUCCESS;
  auto* context = static_cast<CVideoCaptureFilter*>(
      ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(CVideoCaptureFilter), kContextTag));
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
  const ULONG settings = ReadCaptureSettings(KsFilterGetDevice(filter)->PhysicalDeviceObject, CAPTURE_SETTINGS_DEFAULT);
  if (!NT_SUCCESS(status)) return status;

  context->m_bTimerMode = (settings & CAPTURE_SETTINGS_FIXED_FRAME_RATE) != 0 ? 1 : 0;
  if ((settings & CAPTURE_SETTINGS_MATCH_INPUT) == 0) return STATUS_SUCCESS;

  // Match Input: this filter's pins offer their own copy of the list with the current input's range first.
  RtlCopyMemory(context->m_RangeCopy, VideoDataRangeList.Entries, sizeof context->m_RangeCopy);
  CaptureChannelInfo input;
  if (GetInputSignalInfo(context, &input)) context->PromoteInputDataRange(input.Width, input.Height);

  // The static descriptor is shared by the instances of this channel's filter. KsEdit swaps in a
  // copy owned by this filter's bag, and the const_cast below writes to that copy.
  status = KsEdit(filter, &filter->Descriptor, kEditTag);
  if (!NT_SUCCESS(status)) return status;
  auto* descriptor = const_cast<KSFILTER_DESCRIPTOR*>(filter->Descriptor);
  // Multiplied in 64 bits so that the product cannot wrap before it is compared with the ULONG
  // limit of KsEditSized. The lower bound on PinDescriptorSize makes each entry large enough for
  // the cast in the loop.
  const ULONGLONG pinTableBytes = static_cast<ULONGLONG>(descriptor->PinDescriptorsCount) * descriptor->PinDescriptorSize;
  if (descriptor->PinDescriptorSize < sizeof(KSPIN_DESCRIPTOR_EX) || pinTableBytes > 0xFFFFFFFFull)
    return STATUS_INVALID_PARAMETER;
  status = KsEditSized(filter, reinterpret_cast<PVOID*>(const_cast<KSPIN_DESCRIPTOR_EX**>(&descriptor->PinDescriptors)),
                       static_cast<ULONG>(pinTableBytes),
                       static_cast<ULONG>(pinTableBytes), kEditTag);
  if (!NT_SUCCESS(status)) return status;
  auto* pins = reinterpret_cast<PUCHAR>(const_cast<KSPIN_DESCRIPTOR_EX*>(descriptor->PinDescriptors));
  for (ULONG i = 0; i < descriptor->PinDescriptorsCount; ++i) {
    auto* pin = reinterpret_cast<KSPIN_DESCRIPTOR_EX*>(pins + i * descriptor->PinDescriptorSize);
    KSPIN_DESCRIPTOR& ks = pin->PinDescriptor;
    // Redirects pins that offer the full video list. The replacement has just as many entries, so
    // DataRangesCount stays right, and it lives in the context, which this filter's bag owns.
    if (ks.DataRangesCount == kVideoRangeCount && ks.DataRanges != nullptr &&
        IsEqualGUID(ks.DataRanges[0]->MajorFormat, ks_guids::kFormatTypeVideo))
      ks.DataRanges = context->m_RangeCopy;
  }
  return status;
}

// Looks for a YUY2 range of the input's size, taking the first at 60 frames per second or, failing
// that, the first match at another rate. Only the pointers in m_RangeCopy move; the ranges
// themselves are shared and stay as they are.
void CVideoCaptureFilter::PromoteInputDataRange(ULONG width, ULONG height) {
  LONG winner = -1;
  for (ULONG i = 0; i < kVideoRangeCount; ++i) {
    const PKSDATARANGE range = m_RangeCopy[i];
    if (range == nullptr || range->FormatSize < sizeof(KS_DATARANGE_VIDEO)) continue;
    const auto* video = reinterpret_cast<const KS_DATARANGE_VIDEO*>(range);
    const KS_BITMAPINFOHEADER& bmi = video->VideoInfoHeader.bmiHeader;
    const ULONG absHeight = static_cast<ULONG>(bmi.biHeight < 0 ? -bmi.biHeight : bmi.biHeight);
    if (static_cast<ULONG>(bmi.biWidth) != width || absHeight != height ||
        !IsEqualGUID(range->SubFormat, ks_guids::kSubtypeYuy2))
      continue;
    const LONGLONG interval = video->VideoInfoHeader.AvgTimePerFrame;
    // Whole frames per second, from an interval in 100 ns units with the fraction dropped: 166666
    // gives 60, while 166667 gives 59 and so counts only as a fallback.
    const LONGLONG rate = interval > 0 ? 10000000 / interval : 0;
    if (rate == 60) {
      winner = static_cast<LONG>(i);
      break;
    }
    if (winner < 0) winner = static_cast<LONG>(i);
  }
  // -1 means no match and 0 means the match already leads; neither needs a move.
  if (winner <= 0) return;
  const PKSDATARANGE promoted = m_RangeCopy[winner];
  // Shifts the entries ahead of the winner down by one and keeps their order: with winner 2, A B C
  // D becomes C A B D.
  for (LONG i = winner; i > 0; --i) m_RangeCopy[i] = m_RangeCopy[i - 1];
  m_RangeCopy[0] = promoted;
}

// Takes the lowest free slot and returns it with Reserved already set, so later searches skip it.
// kNoSlot means that each slot was found allocated or reserved.
ULONG CVideoCaptureFilter::FindFreeVideoSlot() {
  const ULONG ch = static_cast<ULONG>(m_nChannel);
  for (ULONG slot = 0; slot < kSlotsPerChannel; ++slot) {
    if (!SlotFlagSet(m_pDevice, ch, slot, true)) return slot;  // claimed under the slot's lock
  }
  return kNoSlot;
}

// The lowest allocated slot among those this filter's own pins hold; another filter's slot never counts.
ULONG CVideoCaptureFilter::FindActiveVideoSlot() {
  ULONG found = kNoSlot;
  for (const volatile LONG& held : m_PinSlot) {
    const ULONG slot = static_cast<ULONG>(LoadShared(held));
    // The comparison must come first: an empty entry holds kNoSlot, which is not below found, so
    // it never reaches SlotAllocated as an array index.
    if (slot < found && SlotAllocated(m_pDevice, static_cast<ULONG>(m_nChannel), slot)) found = slot;
  }
  return found;
}

void CVideoCaptureFilter::SelectActiveVideoSlot() { StoreShared(Active, static_cast<LONG>(FindActiveVideoSlot())); }

// Whether any client slot of the channel is allocated, whichever filter's pin holds it.
bool CVideoCaptureFilter::ChannelHasClient() {
  for (ULONG slot = 0; slot < kSlotsPerChannel; ++slot)
    if (SlotAllocated(m_pDevice, static_cast<ULONG>(m_nChannel), slot)) return true;
  return false;
}

// The worker moves to the new set of slots at once: a wait on the old set could outlast every frame of the new.
void CVideoCaptureFilter::AttachVideoSlot(ULONG pinId, ULONG slot) {
  // Stored before the event is set, so that the worker finds the new slot when it wakes.
  StoreShared(m_PinSlot[pinId], static_cast<LONG>(slot));
  KeSetEvent(&m_WorkerWake, IO_NO_INCREMENT, FALSE);
}

// Called before the slot's buffers are released, so that the worker no longer waits on a slot that another filter
// may take next.
void CVideoCaptureFilter::DetachVideoSlot(ULONG pinId) {
  StoreShared(m_PinSlot[pinId], static_cast<LONG>(kNoSlot));
  KeSetEvent(&m_WorkerWake, IO_NO_INCREMENT, FALSE);
}

// STATUS_PENDING tells AVStream to stop processing until the next trigger, here for a filter that
// has no context or is being stopped.
NTSTATUS CVideoCaptureFilter::DispatchProcess(PKSFILTER filter, PKSPROCESSPIN_INDEXENTRY index) {
  auto* context = filter != nullptr ? static_cast<CVideoCaptureFilter*>(filter->Context) : nullptr;
  if (context == nullptr || index == nullptr || LoadShared(context->m_bFilterStopping)) return STATUS_PENDING;
  return context->ProcessPins(index);
}

namespace {

constexpr KSFILTER_DISPATCH kFilterDispatch = {
    .Create = CVideoCaptureFilter::DispatchCreate,
    .Close = nullptr,
    .Process = CVideoCaptureFilter::DispatchProcess,
    .Reset = nullptr,
};

constexpr GUID kComponentGuid = ks_guids::kSubtypeRgb32;  // {E436EB7E-524F-11CE-9F53-0020AF0BA770}
// The channel number travels in Version, counted from 1; Construct and the property handlers read
// it back from there.
constexpr KSCOMPONENTID MakeComponentId(ULONG channel) {
  return KSCOMPONENTID{kComponentGuid, kComponentGuid, kComponentGuid, kComponentGuid, channel, 20 + channel};
}
constexpr KSCOMPONENTID kComponentIds[kMaxVideoChannels] = {MakeComponentId(1), MakeComponentId(2), MakeComponentId(3),
                                                            MakeComponentId(4)};
constexpr GUID kFilterCategories[] = {ks_guids::kCategoryVideo, ks_guids::kCategoryCapture};

constexpr KSFILTER_DESCRIPTOR MakeFilterDescriptor(ULONG channelIndex) {
  KSFILTER_DESCRIPTOR d{};
  d.Dispatch = &kFilterDispatch;
  d.AutomationTable = &VideoFilterAutomation;
  d.Version = KSFILTER_DESCRIPTOR_VERSION;
  d.Flags = KSFILTER_FLAG_DISPATCH_LEVEL_PROCESSING;
  d.ReferenceGuid = &ks_guids::kNameFilter;
  d.PinDescriptorsCount = kVideoPinCount;
  d.PinDescriptorSize = sizeof(KSPIN_DESCRIPTOR_EX);
  d.PinDescriptors = VideoPinDescriptors;
  d.CategoriesCount = sizeof kFilterCategories / sizeof kFilterCategories[0];
  d.Categories = kFilterCategories;
  d.ComponentId = &kComponentIds[channelIndex];
  return d;
}

}  // namespace

constinit KSFILTER_DESCRIPTOR VideoFilterDescriptors[kMaxVideoChannels] = {
    MakeFilterDescriptor(0), MakeFilterDescriptor(1), MakeFilterDescriptor(2), MakeFilterDescriptor(3)};

}  // namespace family1
