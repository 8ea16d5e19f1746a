// Application-side helpers for the tests: enumeration, property requests, pins, states and reads.
#include "tests/user/ks_app.h"

#include "tools/ks_client/data_intersection.h"
#include "tools/ks_client/pin_connect.h"

namespace ks_app {

HANDLE OpenFilter(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

BOOL Property(HANDLE object, const GUID& set, ULONG id, ULONG flags, void* value, ULONG valueBytes, DWORD* returned) {
  KSPROPERTY property{};
  property.Set = set;
  property.Id = id;
  property.Flags = flags;
  return DeviceIoControl(object, IOCTL_KS_PROPERTY, &property, sizeof property, value, valueBytes, returned, nullptr);
}

BOOL PinProperty(HANDLE filter, ULONG pinId, ULONG id, void* value, ULONG valueBytes, DWORD* returned) {
  KSP_PIN property{};
  property.Property.Set = KSPROPSETID_Pin;
  property.Property.Id = id;
  property.Property.Flags = KSPROPERTY_TYPE_GET;
  property.PinId = pinId;
  return DeviceIoControl(filter, IOCTL_KS_PROPERTY, &property, sizeof property, value, valueBytes, returned, nullptr);
}

KS_DATARANGE_VIDEO VideoRange(LONG width, LONG height) {
  KS_DATARANGE_VIDEO range{};
  range.DataRange.FormatSize = sizeof range;
  range.DataRange.MajorFormat = KSDATAFORMAT_TYPE_VIDEO;
  range.DataRange.SubFormat = KSDATAFORMAT_SUBTYPE_WILDCARD;
  range.DataRange.Specifier = KSDATAFORMAT_SPECIFIER_VIDEOINFO;
  range.VideoInfoHeader.bmiHeader.biSize = sizeof(KS_BITMAPINFOHEADER);
  range.VideoInfoHeader.bmiHeader.biWidth = width;
  range.VideoInfoHeader.bmiHeader.biHeight = height;
  return range;
}

std::vector<uint64_t> Intersect(HANDLE filter, ULONG pinId, const KS_DATARANGE_VIDEO& range) {
  return ks_client::IntersectDataRange(filter, pinId, &range, sizeof range);
}

DWORD CreatePin(HANDLE filter, ULONG pinId, const KSDATAFORMAT* format, HANDLE* pin) {
  return ks_client::CreateStreamingPin(filter, pinId, format, pin);
}

BOOL SetState(HANDLE pin, KSSTATE state) {
  DWORD returned = 0;
  return Property(pin, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_STATE, KSPROPERTY_TYPE_SET, &state, sizeof state,
                  &returned);
}

HANDLE UseFilterClock(HANDLE filter, HANDLE pin) {
  HANDLE clock = nullptr;
  KSCLOCK_CREATE create{0};
  if (KsCreateClock(filter, &create, &clock) != ERROR_SUCCESS) return nullptr;
  DWORD returned = 0;
  if (!Property(pin, KSPROPSETID_Stream, KSPROPERTY_STREAM_MASTERCLOCK, KSPROPERTY_TYPE_SET, &clock, sizeof clock,
                &returned)) {
    CloseHandle(clock);
    return nullptr;
  }
  return clock;
}

KSSTATE GetState(HANDLE pin) {
  KSSTATE state = KSSTATE_STOP;
  DWORD returned = 0;
  Property(pin, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_STATE, KSPROPERTY_TYPE_GET, &state, sizeof state,
           &returned);
  return state;
}

Frame::Frame(ULONG bytes, ULONG headerSize) : header_((headerSize + 7) / 8, 0), data_(bytes, 0xEE) {
  Header().Size = headerSize;
  Header().FrameExtent = bytes;
  Header().Data = data_.data();
  overlapped_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

Frame::~Frame() { CloseHandle(overlapped_.hEvent); }

BOOL Frame::Read(HANDLE pin) {
  return DeviceIoControl(pin, IOCTL_KS_READ_STREAM, nullptr, 0, header_.data(), Header().Size, nullptr, &overlapped_);
}

BOOL Frame::Wait(HANDLE pin, DWORD* bytes) { return GetOverlappedResult(pin, &overlapped_, bytes, TRUE); }

}  // namespace ks_app
