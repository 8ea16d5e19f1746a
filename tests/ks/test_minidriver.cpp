// A small AVStream minidriver for tests of the class driver: a device whose Start publishes one filter factory with
// a capture and a preview pin of a few video ranges, a trivial intersection, and a Process dispatch that fills each
// offered buffer with a counter pattern and stamps it.
#include "tests/ks/test_minidriver.h"

#include <ntddk.h>
#include <ks.h>
#include <ksmedia.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "tests/ks/test_driver_control.h"

namespace ks_test {
namespace {

constexpr ULONG kTag = 'tseT';

std::mutex g_lock;
std::vector<std::string> g_calls;
DriverKnobs g_knobs;
std::function<void()> g_insideProcess;  // guarded by g_lock
std::atomic<int> g_passes{0};
std::atomic<int> g_processIrql{-1};
std::thread::id g_processThread;  // guarded by g_lock
std::atomic<int64_t> g_settings{-1};
std::atomic<bool> g_lastPinHadClock{false};
std::atomic<int> g_openFilters{0};

void Record(const std::string& call) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_calls.push_back(call);
}

constexpr GUID kSubtypeYuy2 = {0x32595559, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID kSubtypeRgb24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr ULONG kFourccYuy2 = 0x32595559;

constexpr KS_DATARANGE_VIDEO MakeRange(const GUID& subtype, ULONG compression, USHORT bitCount, LONG width,
                                       LONG height) {
  KS_DATARANGE_VIDEO r{};
  const ULONG imageSize = static_cast<ULONG>(width * height * bitCount / 8);
  r.DataRange.FormatSize = sizeof(KS_DATARANGE_VIDEO);
  r.DataRange.SampleSize = imageSize;
  r.DataRange.MajorFormat = KSDATAFORMAT_TYPE_VIDEO;
  r.DataRange.SubFormat = subtype;
  r.DataRange.Specifier = KSDATAFORMAT_SPECIFIER_VIDEOINFO;
  r.bFixedSizeSamples = 1;
  r.ConfigCaps.guid = KSDATAFORMAT_SPECIFIER_VIDEOINFO;
  r.ConfigCaps.InputSize = {width, height};
  r.ConfigCaps.MinFrameInterval = kFrameInterval;
  r.ConfigCaps.MaxFrameInterval = kFrameInterval;
  r.VideoInfoHeader.AvgTimePerFrame = kFrameInterval;
  r.VideoInfoHeader.bmiHeader.biSize = sizeof(KS_BITMAPINFOHEADER);
  r.VideoInfoHeader.bmiHeader.biWidth = width;
  r.VideoInfoHeader.bmiHeader.biHeight = height;
  r.VideoInfoHeader.bmiHeader.biPlanes = 1;
  r.VideoInfoHeader.bmiHeader.biBitCount = bitCount;
  r.VideoInfoHeader.bmiHeader.biCompression = compression;
  r.VideoInfoHeader.bmiHeader.biSizeImage = imageSize;
  return r;
}

KS_DATARANGE_VIDEO g_ranges[kCaptureRangeCount] = {
    MakeRange(kSubtypeYuy2, kFourccYuy2, 16, 64, 48),
    MakeRange(kSubtypeYuy2, kFourccYuy2, 16, 32, 24),
    MakeRange(kSubtypeRgb24, 0, 24, 64, 48),
};
const PKSDATARANGE g_rangeList[kCaptureRangeCount] = {&g_ranges[0].DataRange, &g_ranges[1].DataRange,
                                                      &g_ranges[2].DataRange};

const KSALLOCATOR_FRAMING_EX g_framing = {
    1, 0, {1, 1, 0}, 0,
    {{KSMEMORY_TYPE_KERNEL_NONPAGED, GUID_NULL, 0, 0, KSALLOCATOR_REQUIREMENTF_SYSTEM_MEMORY, 25, 0, 0,
      {0, 0xFFFFFFFF, 1}, {{8192, 8192, 1}, 0, 0}}}};

struct FilterContext {
  LONG level;
  ULONG frames;  // frames filled so far
};

struct PinContext {
  PIKSREFERENCECLOCK clock;
  ULONG imageSize;
  bool hadClock;
};

PKS_VIDEOINFOHEADER VideoInfoOf(PKSDATAFORMAT format) {
  return reinterpret_cast<PKS_VIDEOINFOHEADER>(reinterpret_cast<PUCHAR>(format) + sizeof(KSDATAFORMAT));
}

// The settings value of the device's hardware key, or -1.
int64_t ReadSettings(PDEVICE_OBJECT physicalDevice) {
  HANDLE key = nullptr;
  if (!NT_SUCCESS(IoOpenDeviceRegistryKey(physicalDevice, PLUGPLAY_REGKEY_DEVICE, KEY_QUERY_VALUE, &key))) return -1;
  UNICODE_STRING name;
  RtlInitUnicodeString(&name, L"TesselSettings");
  union {
    KEY_VALUE_PARTIAL_INFORMATION info;
    UCHAR bytes[16];
  } answer;
  ULONG returned = 0;
  NTSTATUS status = ZwQueryValueKey(key, &name, KeyValuePartialInformation, &answer, sizeof answer, &returned);
  ZwClose(key);
  if (!NT_SUCCESS(status) || answer.info.Type != REG_DWORD || answer.info.DataLength != sizeof(ULONG)) return -1;
  ULONG value;
  std::memcpy(&value, answer.info.Data, sizeof value);
  return value;
}

void FreeFilterContext(PVOID context) {
  --g_openFilters;
  ExFreePoolWithTag(context, kTag);
}

NTSTATUS FilterCreate(PKSFILTER filter, PIRP irp) {
  auto* context = static_cast<FilterContext*>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(FilterContext), kTag));
  if (context == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  *context = FilterContext{50, 0};
  ++g_openFilters;
  NTSTATUS status = KsAddItemToObjectBag(filter->Bag, context, FreeFilterContext);
  if (!NT_SUCCESS(status)) {
    FreeFilterContext(context);
    return status;
  }
  filter->Context = context;
  const int64_t settings = ReadSettings(KsFilterGetDevice(filter)->PhysicalDeviceObject);
  g_settings = settings;
  Record("filter create settings=" + std::to_string(settings));
  if (settings != kSettingsFirstRangeOnly) return STATUS_SUCCESS;
  // A private copy of the descriptor and its pin table, whose capture pin offers its first range only.
  status = KsEdit(filter, &filter->Descriptor, kTag);
  if (!NT_SUCCESS(status)) return status;
  auto* descriptor = const_cast<KSFILTER_DESCRIPTOR*>(filter->Descriptor);
  const ULONG tableBytes = descriptor->PinDescriptorsCount * descriptor->PinDescriptorSize;
  status = KsEditSized(filter, &descriptor->PinDescriptors, tableBytes, tableBytes, kTag);
  if (!NT_SUCCESS(status)) return status;
  const_cast<KSPIN_DESCRIPTOR_EX*>(descriptor->PinDescriptors)[kCapturePin].PinDescriptor.DataRangesCount = 1;
  return STATUS_SUCCESS;
}

NTSTATUS FilterClose(PKSFILTER filter, PIRP irp) {
  Record("filter close");
  return STATUS_SUCCESS;
}

// Fills the frame at a process pin's leading edge with a counter pattern and stamps its header.
void FillFrame(PKSPROCESSPIN processPin, FilterContext* filter) {
  if (processPin->StreamPointer == nullptr || processPin->BytesAvailable == 0) return;
  auto* pin = static_cast<PinContext*>(processPin->Pin->Context);
  if (processPin->BytesAvailable < pin->imageSize) {
    processPin->BytesUsed = 0;
    processPin->Terminate = TRUE;
    return;
  }
  const ULONG frame = filter->frames++;
  auto* data = static_cast<PUCHAR>(processPin->Data);
  for (ULONG i = 0; i < pin->imageSize; ++i) data[i] = static_cast<UCHAR>(frame + i);
  processPin->BytesUsed = pin->imageSize;
  processPin->Terminate = TRUE;
  PKSSTREAM_HEADER header = processPin->StreamPointer->StreamHeader;
  if (pin->clock != nullptr) {
    header->PresentationTime.Time = pin->clock->GetTime();
    header->PresentationTime.Numerator = 1;
    header->PresentationTime.Denominator = 1;
    header->Duration = kFrameInterval;
    header->OptionsFlags |= KSSTREAM_HEADER_OPTIONSF_TIMEVALID | KSSTREAM_HEADER_OPTIONSF_DURATIONVALID;
  }
  if (header->Size >= sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO)) {
    auto* info = reinterpret_cast<PKS_FRAME_INFO>(header + 1);
    info->ExtendedHeaderSize = sizeof(KS_FRAME_INFO);
    info->PictureNumber = frame;
    info->DropCount = 0;
  }
}

NTSTATUS FilterProcess(PKSFILTER filter, PKSPROCESSPIN_INDEXENTRY index) {
  g_processIrql = KeGetCurrentIrql();
  std::function<void()> insideProcess;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_processThread = std::this_thread::get_id();
    insideProcess = g_insideProcess;
  }
  if (insideProcess) insideProcess();
  ++g_passes;
  auto* context = static_cast<FilterContext*>(filter->Context);
  Record("process " + std::to_string(index[kCapturePin].Count) + " " + std::to_string(index[kPreviewPin].Count));
  for (ULONG id : {kCapturePin, kPreviewPin})
    for (ULONG i = 0; i < index[id].Count; ++i) FillFrame(index[id].Pins[i], context);
  return STATUS_PENDING;
}

// Accepts a format of the range's size and subtype (the class driver matched the GUIDs already).
NTSTATUS PinSetDataFormat(PKSPIN pin, PKSDATAFORMAT oldFormat, PKSMULTIPLE_ITEM oldAttributes,
                          const KSDATARANGE* range, const KSATTRIBUTE_LIST* attributeRange) {
  PKSDATAFORMAT format = pin->ConnectionFormat;
  if (format->FormatSize < sizeof(KS_DATAFORMAT_VIDEOINFOHEADER)) return STATUS_NO_MATCH;
  const KS_BITMAPINFOHEADER& wanted = reinterpret_cast<const KS_DATARANGE_VIDEO*>(range)->VideoInfoHeader.bmiHeader;
  const KS_BITMAPINFOHEADER& given = VideoInfoOf(format)->bmiHeader;
  if (given.biWidth != wanted.biWidth || given.biHeight != wanted.biHeight || given.biCompression != wanted.biCompression)
    return STATUS_NO_MATCH;
  if (oldFormat != nullptr && pin->DeviceState != KSSTATE_STOP) return STATUS_INVALID_DEVICE_STATE;
  Record("pin " + std::to_string(pin->Id) + " format " + std::to_string(given.biWidth) + "x" +
         std::to_string(given.biHeight));
  if (oldFormat != nullptr) static_cast<PinContext*>(pin->Context)->imageSize = given.biSizeImage;
  return STATUS_SUCCESS;
}

void FreePinContext(PVOID context) { ExFreePoolWithTag(context, kTag); }

NTSTATUS PinCreate(PKSPIN pin, PIRP irp) {
  auto* context = static_cast<PinContext*>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(PinContext), kTag));
  if (context == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  *context = PinContext{nullptr, VideoInfoOf(pin->ConnectionFormat)->bmiHeader.biSizeImage, false};
  NTSTATUS status = KsAddItemToObjectBag(pin->Bag, context, FreePinContext);
  if (!NT_SUCCESS(status)) {
    FreePinContext(context);
    return status;
  }
  pin->Context = context;
  // The pin's own framing: two frames of exactly one image.
  status = KsEdit(pin, &pin->Descriptor, kTag);
  if (!NT_SUCCESS(status)) return status;
  auto* descriptor = const_cast<KSPIN_DESCRIPTOR_EX*>(pin->Descriptor);
  status = KsEdit(pin, &descriptor->AllocatorFraming, kTag);
  if (!NT_SUCCESS(status)) return status;
  auto* framing = const_cast<KSALLOCATOR_FRAMING_EX*>(descriptor->AllocatorFraming);
  framing->FramingItem[0].Frames = 2;
  framing->FramingItem[0].FramingRange.Range.MinFrameSize = context->imageSize;
  framing->FramingItem[0].FramingRange.Range.MaxFrameSize = context->imageSize;
  if (pin->Id == kCapturePin) pin->StreamHeaderSize = sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO);
  Record("pin " + std::to_string(pin->Id) + " create");
  return STATUS_SUCCESS;
}

NTSTATUS PinClose(PKSPIN pin, PIRP irp) {
  auto* context = static_cast<PinContext*>(pin->Context);
  g_lastPinHadClock = context->hadClock;
  Record("pin " + std::to_string(pin->Id) + " close");
  return STATUS_SUCCESS;
}

NTSTATUS PinSetDeviceState(PKSPIN pin, KSSTATE to, KSSTATE from) {
  Record("pin " + std::to_string(pin->Id) + " state " + std::to_string(from) + "->" + std::to_string(to));
  if (g_knobs.insideStateChange) g_knobs.insideStateChange(from, to);
  if (static_cast<int>(to) == g_knobs.failTransitionTo) return STATUS_INSUFFICIENT_RESOURCES;
  auto* context = static_cast<PinContext*>(pin->Context);
  if (from == KSSTATE_STOP && to == KSSTATE_ACQUIRE &&
      NT_SUCCESS(KsPinGetReferenceClockInterface(pin, &context->clock)))
    context->hadClock = true;
  if (to == KSSTATE_STOP && context->clock != nullptr && !g_knobs.holdClockAfterStop) {
    context->clock->Release();
    context->clock = nullptr;
  }
  return STATUS_SUCCESS;
}

NTSTATUS IntersectHandler(PVOID context, PIRP irp, PKSP_PIN pin, PKSDATARANGE callerRange,
                          PKSDATARANGE descriptorRange, ULONG bufferSize, PVOID data, PULONG dataSize) {
  if (KsGetFilterFromIrp(irp) == nullptr) return STATUS_UNSUCCESSFUL;
  if (callerRange->FormatSize < sizeof(KS_DATARANGE_VIDEO) ||
      !IsEqualGUID(callerRange->Specifier, KSDATAFORMAT_SPECIFIER_VIDEOINFO))
    return STATUS_NO_MATCH;
  const auto* caller = reinterpret_cast<const KS_DATARANGE_VIDEO*>(callerRange);
  const auto* offered = reinterpret_cast<const KS_DATARANGE_VIDEO*>(descriptorRange);
  if (caller->VideoInfoHeader.bmiHeader.biWidth != offered->VideoInfoHeader.bmiHeader.biWidth ||
      caller->VideoInfoHeader.bmiHeader.biHeight != offered->VideoInfoHeader.bmiHeader.biHeight)
    return STATUS_NO_MATCH;
  *dataSize = sizeof(KS_DATAFORMAT_VIDEOINFOHEADER);
  if (bufferSize == 0) return STATUS_BUFFER_OVERFLOW;
  if (bufferSize < sizeof(KS_DATAFORMAT_VIDEOINFOHEADER)) return STATUS_BUFFER_TOO_SMALL;
  auto* format = static_cast<PKS_DATAFORMAT_VIDEOINFOHEADER>(data);
  format->DataFormat = offered->DataRange;
  format->DataFormat.FormatSize = sizeof(KS_DATAFORMAT_VIDEOINFOHEADER);
  format->VideoInfoHeader = offered->VideoInfoHeader;
  return STATUS_SUCCESS;
}

// The private property set.
NTSTATUS GetOpenFilters(PIRP irp, PKSIDENTIFIER, PVOID data) {
  const ULONG open = static_cast<ULONG>(g_openFilters.load());
  std::memcpy(data, &open, sizeof open);
  return STATUS_SUCCESS;
}

NTSTATUS GetLevel(PIRP irp, PKSIDENTIFIER, PVOID data) {
  std::memcpy(data, &static_cast<FilterContext*>(KsGetFilterFromIrp(irp)->Context)->level, sizeof(LONG));
  return STATUS_SUCCESS;
}

NTSTATUS SetLevel(PIRP irp, PKSIDENTIFIER, PVOID data) {
  std::memcpy(&static_cast<FilterContext*>(KsGetFilterFromIrp(irp)->Context)->level, data, sizeof(LONG));
  return STATUS_SUCCESS;
}

NTSTATUS GetRecord(PIRP irp, PKSIDENTIFIER, PVOID data) {
  const ULONG record[4] = {KsGetFilterFromIrp(irp)->Descriptor->ComponentId->Version, 1, 2, 3};
  std::memcpy(data, record, sizeof record);
  irp->IoStatus.Information = sizeof record;
  return STATUS_SUCCESS;
}

const KSPROPERTY_STEPPING_LONG kLevelRange = {1, 0, {{0, 100}}};
const LONG kLevelDefault = 50;
const KSPROPERTY_MEMBERSLIST kLevelMembers[] = {
    {{KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof(KSPROPERTY_STEPPING_LONG), 1, 0}, &kLevelRange},
    {{KSPROPERTY_MEMBER_VALUES, sizeof(LONG), 1, KSPROPERTY_MEMBER_FLAG_DEFAULT}, &kLevelDefault},
};
KSPROPERTY_VALUES MakeLevelValues() {
  KSPROPERTY_VALUES values{};
  values.PropTypeSet.Set = KSPROPTYPESETID_General;
  values.PropTypeSet.Id = VT_I4;
  values.MembersListCount = SIZEOF_ARRAY(kLevelMembers);
  values.MembersList = kLevelMembers;
  return values;
}
const KSPROPERTY_VALUES kLevelValues = MakeLevelValues();

const GUID kTestPropertySet = {KS_TEST_PROPSET};
const KSPROPERTY_ITEM kTestItems[] = {
    DEFINE_KSPROPERTY_ITEM(kPropertyOpenFilters, GetOpenFilters, sizeof(KSPROPERTY), sizeof(ULONG), nullptr, nullptr,
                           0, nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(kPropertyLevel, GetLevel, sizeof(KSPROPERTY), sizeof(LONG), SetLevel, &kLevelValues, 0,
                           nullptr, nullptr, sizeof(LONG)),
    DEFINE_KSPROPERTY_ITEM(kPropertyRecord, GetRecord, sizeof(KSPROPERTY), 4 * sizeof(ULONG), nullptr, nullptr, 0,
                           nullptr, nullptr, 0),
};
const KSPROPERTY_SET kTestSets[] = {
    DEFINE_KSPROPERTY_SET(&kTestPropertySet, SIZEOF_ARRAY(kTestItems), kTestItems, 0, nullptr),
};
const KSAUTOMATION_TABLE kFilterAutomation = {DEFINE_KSAUTOMATION_PROPERTIES(kTestSets),
                                              DEFINE_KSAUTOMATION_METHODS_NULL, DEFINE_KSAUTOMATION_EVENTS_NULL};

const KSPIN_DISPATCH kPinDispatch = {
    .Create = PinCreate,
    .Close = PinClose,
    .SetDataFormat = PinSetDataFormat,
    .SetDeviceState = PinSetDeviceState,
};

constexpr ULONG kPinFlags = KSPIN_FLAG_FRAMES_NOT_REQUIRED_FOR_PROCESSING | KSPIN_FLAG_PROCESS_IN_RUN_STATE_ONLY;

constexpr KSPIN_DESCRIPTOR_EX MakePin(const GUID* name, ULONG rangeCount) {
  KSPIN_DESCRIPTOR_EX pin{};
  pin.Dispatch = &kPinDispatch;
  pin.PinDescriptor.DataRangesCount = rangeCount;
  pin.PinDescriptor.DataRanges = g_rangeList;
  pin.PinDescriptor.DataFlow = KSPIN_DATAFLOW_OUT;
  pin.PinDescriptor.Communication = KSPIN_COMMUNICATION_BOTH;
  pin.PinDescriptor.Category = &PINNAME_VIDEO_CAPTURE;
  pin.PinDescriptor.Name = name;
  pin.Flags = kPinFlags;
  pin.InstancesPossible = 1;
  pin.InstancesNecessary = 0;
  pin.AllocatorFraming = &g_framing;
  pin.IntersectHandler = IntersectHandler;
  return pin;
}

const KSPIN_DESCRIPTOR_EX kPins[] = {MakePin(&PINNAME_VIDEO_CAPTURE, kCaptureRangeCount),
                                     MakePin(&PINNAME_VIDEO_PREVIEW, kPreviewRangeCount)};
const GUID kCategories[] = {KSCATEGORY_VIDEO, KSCATEGORY_CAPTURE};
const KSCOMPONENTID kComponent = {KSNAME_Filter, KSNAME_Filter, KSNAME_Filter, KSNAME_Filter, kComponentVersion,
                                  kComponentRevision};
const KSFILTER_DISPATCH kFilterDispatch = {FilterCreate, FilterClose, FilterProcess, nullptr};

const KSFILTER_DESCRIPTOR kFilterDescriptor = {
    &kFilterDispatch, &kFilterAutomation, KSFILTER_DESCRIPTOR_VERSION, KSFILTER_FLAG_DISPATCH_LEVEL_PROCESSING,
    &KSNAME_Filter,   DEFINE_KSFILTER_PIN_DESCRIPTORS(kPins),         DEFINE_KSFILTER_CATEGORIES(kCategories),
    DEFINE_KSFILTER_NODE_DESCRIPTORS_NULL, DEFINE_KSFILTER_DEFAULT_CONNECTIONS, &kComponent};

// The device: its board number (from Add order) and its factory.
struct DeviceContext {
  ULONG board;
  PKSFILTERFACTORY factory;
};
std::atomic<ULONG> g_nextBoard{0};

NTSTATUS DeviceAdd(PKSDEVICE device) {
  auto* context = static_cast<DeviceContext*>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(DeviceContext), kTag));
  if (context == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  *context = DeviceContext{g_nextBoard++, nullptr};
  KsAcquireDevice(device);
  NTSTATUS status = KsAddItemToObjectBag(device->Bag, context, nullptr);
  KsReleaseDevice(device);
  if (!NT_SUCCESS(status)) {
    ExFreePoolWithTag(context, kTag);
    return status;
  }
  device->Context = context;
  return STATUS_SUCCESS;
}

NTSTATUS DeviceStart(PKSDEVICE device, PIRP irp, PCM_RESOURCE_LIST, PCM_RESOURCE_LIST) {
  if (device->Started) return STATUS_SUCCESS;
  auto* context = static_cast<DeviceContext*>(device->Context);
  std::u16string reference = std::u16string(kReferencePrefix) + static_cast<char16_t>(u'0' + context->board);
  KsAcquireDevice(device);
  NTSTATUS status = KsCreateFilterFactory(device->FunctionalDeviceObject, &kFilterDescriptor,
                                          reinterpret_cast<PWSTR>(reference.data()), nullptr, KSCREATE_ITEM_FREEONSTOP,
                                          nullptr, nullptr, &context->factory);
  KsReleaseDevice(device);
  return status;
}

void DeviceStop(PKSDEVICE device, PIRP irp) {
  auto* context = static_cast<DeviceContext*>(device->Context);
  if (g_knobs.deleteFactoriesOnStop && context->factory != nullptr) KsDeleteFilterFactory(context->factory);
  context->factory = nullptr;
}

const KSDEVICE_DISPATCH kDeviceDispatch = {.Add = DeviceAdd, .Start = DeviceStart, .Stop = DeviceStop};
const KSDEVICE_DESCRIPTOR kDeviceDescriptor = {&kDeviceDispatch, 0, nullptr, KSDEVICE_DESCRIPTOR_VERSION};

}  // namespace

NTSTATUS TestDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  g_nextBoard = 0;
  return KsInitializeDriver(driver, registryPath, &kDeviceDescriptor);
}

PKSFILTERFACTORY FactoryOf(PKSDEVICE device) { return static_cast<DeviceContext*>(device->Context)->factory; }

void ForgetFactory(PKSDEVICE device) { static_cast<DeviceContext*>(device->Context)->factory = nullptr; }

DriverKnobs& Knobs() { return g_knobs; }

void SetInsideProcess(std::function<void()> hook) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_insideProcess = std::move(hook);
}

void ResetDriver() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_calls.clear();
  g_knobs = DriverKnobs{};
  g_insideProcess = nullptr;
  g_passes = 0;
  g_processIrql = -1;
  g_settings = -1;
  g_lastPinHadClock = false;
}

std::vector<std::string> DriverCalls() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_calls;
}

int ProcessPasses() { return g_passes.load(); }
int LastProcessIrql() { return g_processIrql.load(); }
std::thread::id LastProcessThread() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_processThread;
}
int64_t LastSettingsRead() { return g_settings.load(); }
bool LastPinHadClock() { return g_lastPinHadClock.load(); }

}  // namespace ks_test
