// Board family 1's video pin: creation, format negotiation (intersection and SetDataFormat) and the descriptors
// of the capture and preview pins.
#include "driver/families/f1/video/video_pin.h"

#include "driver/common/allocator_framing.h"
#include "driver/common/ks_guids.h"
#include "driver/common/pool_tag.h"
#include "driver/families/f1/video/family1_ranges.h"
#include "driver/families/f1/video/frame_fill.h"

namespace family1 {
namespace {

constexpr ULONG kPinTag = PoolTag("KCNw");
constexpr ULONG kDescriptorTag = PoolTag("ShCa");
constexpr ULONG kVideoInfoOffset = offsetof(KS_DATARANGE_VIDEO, VideoInfoHeader);        // 208
constexpr ULONG kVideoInfoFixedBytes = offsetof(KS_VIDEOINFOHEADER, bmiHeader);         // 48
constexpr ULONG kStreamHeaderWithFrameInfo = sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO);  // 128

bool IsNv12(const KS_BITMAPINFOHEADER& bmi) { return bmi.biCompression == ks_guids::kFourccNv12; }

// Widened before the sign is flipped, because the most negative LONG has no positive counterpart
// in 32 bits: -2147483648 gives 2147483648.
ULONG AbsoluteHeight(const KS_BITMAPINFOHEADER& bmi) {
  return static_cast<ULONG>(bmi.biHeight < 0 ? -static_cast<LONGLONG>(bmi.biHeight) : bmi.biHeight);
}

// The output format whose rows a stream buffer of this bitmap header holds, as the frame fill numbers them.
ULONG OutputFormatOf(const KS_BITMAPINFOHEADER& bmi) {
  if (IsNv12(bmi)) return kOutputNv12;
  if (bmi.biCompression == ks_guids::kFourccYuy2) return kOutputYuy2;
  return bmi.biCompression == 0 ? kOutputRgb : kOutputOther;
}

// A format the pin can deliver: a whole bitmap header, a positive frame interval, top-down rows only where the
// format has them, and (once the image size is the caller's to keep) an image size that holds the frame and no more
// than its rows at the widest pitch a buffer can be given: the work buffer of that size is allocated at ACQUIRE.
// Checked before anything is allocated for it.
NTSTATUS ValidateVideoInfo(const KS_VIDEOINFOHEADER& info, bool checkImageSize) {
  const KS_BITMAPINFOHEADER& bmi = info.bmiHeader;
  if (bmi.biSize < sizeof(KS_BITMAPINFOHEADER) || bmi.biWidth <= 0 || bmi.biHeight == 0) return STATUS_INVALID_PARAMETER;
  if (info.AvgTimePerFrame <= 0) return STATUS_INVALID_PARAMETER;
  const bool yuv = IsNv12(bmi) || bmi.biCompression == ks_guids::kFourccYuy2;
  if (yuv && bmi.biHeight < 0) return STATUS_INVALID_PARAMETER;
  // The intersection stops here, since it works out the image size itself; a format being set goes
  // on to have its size checked.
  if (!checkImageSize) return STATUS_SUCCESS;
  const ULONGLONG pixels = static_cast<ULONGLONG>(bmi.biWidth) * AbsoluteHeight(bmi);
  // The least a frame can take, with its rows packed: 1920x1080 needs 3110400 bytes as NV12 and
  // 4147200 at 16 bits a pixel.
  const ULONGLONG need = IsNv12(bmi) ? pixels * 3 / 2 : pixels * (bmi.biBitCount / 8);
  if (need > 0xFFFFFFFFull || bmi.biSizeImage < need) return STATUS_INVALID_PARAMETER;
  if (bmi.biSizeImage > LargestOutputImage(static_cast<ULONG>(bmi.biWidth), AbsoluteHeight(bmi), OutputFormatOf(bmi),
                                           bmi.biBitCount))
    return STATUS_INVALID_PARAMETER;
  return STATUS_SUCCESS;
}

// The image size an intersection answers with: NV12 at 12 bits a pixel, other formats in rows rounded up to 4 bytes.
ULONGLONG IntersectedImageBytes(const KS_BITMAPINFOHEADER& bmi) {
  const ULONGLONG width = static_cast<ULONG>(bmi.biWidth);
  const ULONGLONG height = AbsoluteHeight(bmi);
  if (IsNv12(bmi)) return width * height * 3 / 2;
  // Each row ends on a 4-byte boundary: 1366 pixels at 24 bits are 32784 bits, which round up to
  // 1025 units of 32 bits, or 4100 bytes instead of 4098.
  return (bmi.biBitCount * width + 31) / 32 * 4 * height;
}

}  // namespace

// Rewrites the derived fields of an NV12 header from its width and height: 1920x1080 gets 12 bits
// a pixel and 3110400 bytes. Other formats pass unchanged. Both the intersection's answer and the
// pin's stored copy go through it, so the two agree.
void FixNV12VideoInfo(PKS_VIDEOINFOHEADER info) {
  KS_BITMAPINFOHEADER& bmi = info->bmiHeader;
  if (!IsNv12(bmi)) return;
  bmi.biPlanes = 1;
  bmi.biBitCount = 12;
  bmi.biSizeImage = static_cast<ULONG>(bmi.biWidth) * AbsoluteHeight(bmi) * 3 / 2;
}

CCapturePinBase::CCapturePinBase(PKSPIN pin, Device* device, CVideoCaptureFilter* filter)
    : m_pKsPin(pin), m_pDevice(device), m_pFilterContext(filter) {}

CVideoCapturePin::CVideoCapturePin(PKSPIN pin, Device* device, CVideoCaptureFilter* filter)
    : CCapturePinBase(pin, device, filter) {
  // A failed allocation leaves the pointer empty; the frame fill treats that as a missing work frame.
  m_pRotateBuffer = static_cast<PUCHAR>(ExAllocatePool(NonPagedPoolNx, kWorkFrameSize));
  m_pScaleBuffer = static_cast<PUCHAR>(ExAllocatePool(NonPagedPoolNx, kWorkFrameSize));
  m_pDecodeBuffer = static_cast<PUCHAR>(ExAllocatePool(NonPagedPoolNx, kWorkFrameSize));
}

CVideoCapturePin::~CVideoCapturePin() {
  // A Stop whose drain timed out kept the message-frame buffer (the canvas over it belongs to the pin's bag).
  if (m_pFrameBuffer != nullptr) {
    // A filter pass may still be using the buffer, so the free waits for running passes to end.
    AwaitFilterPasses();
    ExFreePoolWithTag(m_pFrameBuffer, kVideoPinBufferTag);
  }
  const PUCHAR frames[] = {m_pRotateBuffer, m_pScaleBuffer, m_pDecodeBuffer};
  for (PUCHAR frame : frames)
    if (frame != nullptr) ExFreePool(frame);
}

// The bag hands back the address it was given, that of the whole CVideoCapturePin. The cast holds
// only while CCapturePinBase sits at the start of that object, and the delete needs a virtual
// destructor to reach the work frames.
void CVideoCapturePin::Free(PVOID object) { delete static_cast<CCapturePinBase*>(object); }

// Expects a connection format that DispatchSetFormat has already accepted. The object enters the
// bag first, so that later failures can just return and leave the cleanup to the bag. The format
// is copied next, because the framing takes its image size from that copy.
NTSTATUS CVideoCapturePin::DispatchCreate(PKSPIN pin, PIRP irp) {
  PKSFILTER filter = KsPinGetParentFilter(pin);
  auto* filterContext = static_cast<CVideoCaptureFilter*>(filter->Context);
  auto* object = new (NonPagedPoolNx, kPinTag) CVideoCapturePin(pin, DeviceOf(KsPinGetDevice(pin)), filterContext);
  if (object == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  NTSTATUS status = KsAddItemToObjectBag(pin->Bag, object, Free);
  if (!NT_SUCCESS(status)) {
    delete object;
    return status;
  }
  pin->Context = object;

  if (object->CaptureConnectionFormat() == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  // Descriptor and framing are static and shared by the pins of all four filters, so both are
  // replaced by copies in this pin's bag before anything is written. The descriptor goes first,
  // since it holds the framing pointer that the second KsEdit changes.
  status = KsEdit(pin, &pin->Descriptor, kDescriptorTag);
  if (!NT_SUCCESS(status)) return status;
  auto* descriptor = const_cast<KSPIN_DESCRIPTOR_EX*>(pin->Descriptor);
  status = KsEdit(pin, &descriptor->AllocatorFraming, kDescriptorTag);
  if (!NT_SUCCESS(status)) return status;
  // Two frames of exactly the negotiated image size.
  auto* framing = const_cast<KSALLOCATOR_FRAMING_EX*>(descriptor->AllocatorFraming);
  const ULONG imageSize = object->m_pVideoInfo->bmiHeader.biSizeImage;
  framing->FramingItem[0].Frames = 2;
  // Equal minimum and maximum leave no choice of buffer size: a 3110400-byte image asks for
  // exactly that many bytes.
  framing->FramingItem[0].PhysicalRange.MinFrameSize = imageSize;
  framing->FramingItem[0].PhysicalRange.MaxFrameSize = imageSize;
  framing->FramingItem[0].PhysicalRange.Stepping = 0;
  framing->FramingItem[0].FramingRange.Range.MinFrameSize = imageSize;
  framing->FramingItem[0].FramingRange.Range.MaxFrameSize = imageSize;
  framing->FramingItem[0].FramingRange.Range.Stepping = 0;
  pin->StreamHeaderSize = kStreamHeaderWithFrameInfo;
  return status;
}

// Copies the connection's video header, 88 bytes for a plain 40-byte bitmap header, and makes it
// m_pVideoInfo. It does not check biSize, so the format must have passed DispatchSetFormat. On
// failure it returns nullptr and leaves the earlier copy in place.
PKS_VIDEOINFOHEADER CVideoCapturePin::CaptureConnectionFormat() {
  const auto* format = reinterpret_cast<const UCHAR*>(m_pKsPin->ConnectionFormat);
  const auto* source = reinterpret_cast<const KS_VIDEOINFOHEADER*>(format + sizeof(KSDATAFORMAT));
  const ULONG bytes = source->bmiHeader.biSize + kVideoInfoFixedBytes;
  auto* copy = static_cast<PKS_VIDEOINFOHEADER>(ExAllocatePoolWithTag(NonPagedPoolNx, bytes, kVideoPinBufferTag));
  if (copy == nullptr) return nullptr;
  if (!NT_SUCCESS(KsAddItemToObjectBag(m_pKsPin->Bag, copy, nullptr))) {
    ExFreePoolWithTag(copy, kVideoPinBufferTag);
    return nullptr;
  }
  RtlCopyMemory(copy, source, bytes);
  FixNV12VideoInfo(copy);
  // The superseded copy goes at once, so that format changes do not pile up in the bag.
  if (m_pVideoInfo != nullptr) {
    AwaitFilterPasses();
    KsRemoveItemFromObjectBag(m_pKsPin->Bag, m_pVideoInfo, TRUE);
  }
  m_pVideoInfo = copy;
  return copy;
}

// Answers with the caller's own picture header under the identifying fields of the offered range.
// Width, height and compression are not compared with the range here; DispatchSetFormat does that
// when the format is set.
NTSTATUS CVideoCapturePin::IntersectHandler(PVOID context, PIRP irp, PKSP_PIN pin, PKSDATARANGE callerRange,
                                            PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data,
                                            PULONG dataSize) {
  PKSFILTER filter = KsGetFilterFromIrp(irp);
  if (filter == nullptr) return STATUS_UNSUCCESSFUL;
  const ULONG version = filter->Descriptor->ComponentId != nullptr ? filter->Descriptor->ComponentId->Version : 0;
  if (version < 1 || version > kMaxVideoChannels || KsFilterGetDevice(filter)->Context == nullptr)
    return STATUS_INVALID_PARAMETER;

  const auto* caller = reinterpret_cast<const KS_DATARANGE_VIDEO*>(callerRange);
  const auto* offered = reinterpret_cast<const KS_DATARANGE_VIDEO*>(descriptorRange);
  // The tests run left to right, so the FormatSize test has to stay ahead of the field
  // comparisons, which read beyond a plain KSDATARANGE.
  if (!IsEqualGUID(callerRange->Specifier, ks_guids::kSpecifierVideoInfo) ||
      !IsEqualGUID(descriptorRange->Specifier, ks_guids::kSpecifierVideoInfo) ||
      callerRange->FormatSize < sizeof(KS_DATARANGE_VIDEO) ||
      caller->bFixedSizeSamples != offered->bFixedSizeSamples ||
      caller->bTemporalCompression != offered->bTemporalCompression ||
      caller->StreamDescriptionFlags != offered->StreamDescriptionFlags ||
      caller->MemoryAllocationFlags != offered->MemoryAllocationFlags)
    return STATUS_NO_MATCH;

  const KS_BITMAPINFOHEADER& bmi = caller->VideoInfoHeader.bmiHeader;
  // Summed in 64 bits because biSize comes from the caller and could wrap a ULONG. A 40-byte
  // header ends at 208 + 48 + 40 = 296. Passing this test also bounds the 32-bit sums and the copy
  // below.
  const ULONGLONG headerEnd = static_cast<ULONGLONG>(kVideoInfoOffset) + kVideoInfoFixedBytes + bmi.biSize;
  if (headerEnd > callerRange->FormatSize) return STATUS_INVALID_PARAMETER;
  if (!NT_SUCCESS(ValidateVideoInfo(caller->VideoInfoHeader, false))) return STATUS_INVALID_PARAMETER;
  // The answer's image size is a 32-bit field: a caller's width and height whose frame does not fit are refused.
  if (IntersectedImageBytes(bmi) > 0xFFFFFFFFull) return STATUS_INVALID_PARAMETER;

  const ULONG videoInfoBytes = kVideoInfoFixedBytes + bmi.biSize;
  const ULONG resultSize = sizeof(KSDATAFORMAT) + videoInfoBytes;
  // A zero-length buffer is a size query: the caller learns the length, 64 + 48 + 40 = 152 bytes
  // for a plain header, and can then call again with a buffer.
  if (bufferSize == 0) {
    *dataSize = resultSize;
    return STATUS_BUFFER_OVERFLOW;
  }
  if (bufferSize < resultSize) return STATUS_BUFFER_TOO_SMALL;

  auto* format = static_cast<PKSDATAFORMAT>(data);
  // A range and a format begin with the same layout, so this takes over the GUIDs and flags.
  // FormatSize and SampleSize still describe the range and are replaced below.
  RtlCopyMemory(format, descriptorRange, sizeof(KSDATAFORMAT));
  format->FormatSize = resultSize;
  auto* info = reinterpret_cast<PKS_VIDEOINFOHEADER>(format + 1);
  RtlCopyMemory(info, &caller->VideoInfoHeader, videoInfoBytes);
  FixNV12VideoInfo(info);
  KS_BITMAPINFOHEADER& out = info->bmiHeader;
  // Replaces whatever image size the caller sent: 1920x1080 at 16 bits a pixel answers 3840 * 1080
  // = 4147200.
  out.biSizeImage = static_cast<ULONG>(IntersectedImageBytes(out));
  format->SampleSize = out.biSizeImage;
  *dataSize = resultSize;
  return STATUS_SUCCESS;
}

// Checks the pin's connection format against one candidate range. STATUS_NO_MATCH lets AVStream go
// on to the next range of the pin.
NTSTATUS CVideoCapturePin::DispatchSetFormat(PKSPIN pin, PKSDATAFORMAT oldFormat, PKSMULTIPLE_ITEM oldAttributes,
                                             const KSDATARANGE* dataRange, const KSATTRIBUTE_LIST* attributeRange) {
  PKSFILTER filter = KsPinGetParentFilter(pin);
  PKSDEVICE device = KsPinGetDevice(pin);
  if (filter == nullptr || device == nullptr || device->Context == nullptr || filter->Context == nullptr)
    return STATUS_INVALID_PARAMETER;
  const PKSDATAFORMAT format = pin->ConnectionFormat;
  if (!IsEqualGUID(format->Specifier, ks_guids::kSpecifierVideoInfo) ||
      format->FormatSize < sizeof(KSDATAFORMAT) + sizeof(KS_VIDEOINFOHEADER))
    return STATUS_NO_MATCH;
  const auto* info = reinterpret_cast<const KS_VIDEOINFOHEADER*>(format + 1);
  const KS_BITMAPINFOHEADER& bmi = info->bmiHeader;
  // CaptureConnectionFormat later copies biSize bytes on the strength of this check.
  const ULONGLONG formatEnd = static_cast<ULONGLONG>(bmi.biSize) + kVideoInfoFixedBytes + sizeof(KSDATAFORMAT);
  if (formatEnd > format->FormatSize) return STATUS_INVALID_PARAMETER;

  const auto* range = reinterpret_cast<const KS_DATARANGE_VIDEO*>(dataRange);
  const KS_BITMAPINFOHEADER& wanted = range->VideoInfoHeader.bmiHeader;
  // Heights are compared without their sign, so -1080 matches a range of 1080; whether top-down
  // rows are allowed is left to ValidateVideoInfo.
  if (bmi.biWidth != wanted.biWidth || AbsoluteHeight(bmi) != AbsoluteHeight(wanted) ||
      bmi.biCompression != wanted.biCompression)
    return STATUS_NO_MATCH;
  NTSTATUS status = ValidateVideoInfo(*info, true);
  if (!NT_SUCCESS(status)) return status;

  // No old format means the pin is still being opened and has no object yet; DispatchCreate copies
  // the format afterwards.
  if (oldFormat == nullptr) return STATUS_SUCCESS;
  auto* object = static_cast<CVideoCapturePin*>(pin->Context);
  // A connected pin changes format only in STOP, because buffers sized by the old format exist
  // from ACQUIRE on.
  if (object == nullptr || object->m_nState != KSSTATE_STOP) return STATUS_INVALID_DEVICE_STATE;
  return object->CaptureConnectionFormat() != nullptr ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
}

NTSTATUS CVideoCapturePin::DispatchSetDeviceState(PKSPIN pin, KSSTATE to, KSSTATE from) {
  return static_cast<CCapturePinBase*>(pin->Context)->SetDeviceState(to, from);
}

namespace {

// There is no pin Process, because the filter's DispatchProcess serves its pins together, and no
// Close, because the pin's bag frees the object.
constexpr KSPIN_DISPATCH kPinDispatch = {
    .Create = CVideoCapturePin::DispatchCreate,
    .Close = nullptr,
    .Process = nullptr,
    .Reset = nullptr,
    .SetDataFormat = CVideoCapturePin::DispatchSetFormat,
    .SetDeviceState = CVideoCapturePin::DispatchSetDeviceState,
};

// 25 frames; each pin's Create sizes its own copy.
constexpr KSALLOCATOR_FRAMING_EX kCaptureFraming = SystemMemoryFraming(25);
constexpr KSALLOCATOR_FRAMING_EX kPreviewFraming = SystemMemoryFraming(25);

// Together these leave the timing to the driver: an arriving buffer starts no processing, a pin
// without a buffer does not hold up the other one, and a pin takes part only in RUN.
constexpr ULONG kVideoPinFlags = KSPIN_FLAG_DO_NOT_INITIATE_PROCESSING | KSPIN_FLAG_FRAMES_NOT_REQUIRED_FOR_PROCESSING |
                                 KSPIN_FLAG_PROCESS_IN_RUN_STATE_ONLY;
static_assert(kVideoPinFlags == 0x10050, "the video pins' flags");

constexpr KSPIN_DESCRIPTOR_EX MakePinDescriptor(const GUID* name, const KSALLOCATOR_FRAMING_EX* framing) {
  KSPIN_DESCRIPTOR_EX d{};
  d.Dispatch = &kPinDispatch;
  d.AutomationTable = nullptr;
  d.PinDescriptor.DataRangesCount = kVideoRangeCount;
  d.PinDescriptor.DataRanges = VideoDataRangeList.Entries;
  d.PinDescriptor.DataFlow = KSPIN_DATAFLOW_OUT;
  d.PinDescriptor.Communication = KSPIN_COMMUNICATION_BOTH;
  d.PinDescriptor.Category = name;
  d.PinDescriptor.Name = name;
  d.Flags = kVideoPinFlags;
  // One instance of each pin per filter is what lets m_PinSlot keep a single entry per pin id.
  d.InstancesPossible = 1;
  d.InstancesNecessary = 0;
  d.AllocatorFraming = framing;
  d.IntersectHandler = CVideoCapturePin::IntersectHandler;
  return d;
}

}  // namespace

// The position in this array is the pin id, which also indexes m_PinSlot: 0 for capture, 1 for
// preview.
constinit const KSPIN_DESCRIPTOR_EX VideoPinDescriptors[kVideoPinCount] = {
    MakePinDescriptor(&ks_guids::kPinNameVideoCapture, &kCaptureFraming),
    MakePinDescriptor(&ks_guids::kPinNameVideoPreview, &kPreviewFraming),
};

}  // namespace family1
