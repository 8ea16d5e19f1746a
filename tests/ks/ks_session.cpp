// Kernel-side test sessions over the application-side bridge.
#include "tests/ks/ks_session.h"

#include <cstring>

#include "platform/kernel/device_interface_bridge.h"
#include "platform/ks/file_objects.h"
#include "platform/ks/filter.h"
#include "platform/ks/pin.h"

namespace ks_test {

PendingRead::PendingRead(ULONG bytes) : header((sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO)) / 8, 0), data(bytes) {
  Header().Size = sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO);
  Header().FrameExtent = bytes;
  Header().Data = data.data();
}

Session::Session() {
  platform::GuidBytes capture;
  std::memcpy(capture.bytes, &KSCATEGORY_CAPTURE, sizeof capture.bytes);
  std::vector<platform::InterfaceRecord> found = platform::InterfacesOfCategory(capture);
  for (const platform::InterfaceRecord& record : found)
    if (record.enabled && platform::OpenKsFilter(record.symbolicLink, &filter_) == STATUS_SUCCESS) break;
}

Session::~Session() {
  ClosePin();
  if (clock_ != nullptr) platform::CloseKsFile(clock_);
  platform::CloseKsFile(filter_);
}

PKSFILTER Session::Filter() { return &platform::LiveFileObject(filter_)->filter->ks.object; }

NTSTATUS Session::CreateCapturePin() {
  struct {
    KSPIN_CONNECT connect;
    KS_DATAFORMAT_VIDEOINFOHEADER format;
  } request{};
  request.connect.Interface.Set = KSINTERFACESETID_Standard;
  request.connect.Medium.Set = KSMEDIUMSETID_Standard;
  request.connect.PinId = 0;
  KSDATAFORMAT& format = request.format.DataFormat;
  format.FormatSize = sizeof request.format;
  format.SampleSize = kCaptureImageBytes;
  format.MajorFormat = KSDATAFORMAT_TYPE_VIDEO;
  format.SubFormat = {0x32595559, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
  format.Specifier = KSDATAFORMAT_SPECIFIER_VIDEOINFO;
  KS_BITMAPINFOHEADER& bitmap = request.format.VideoInfoHeader.bmiHeader;
  bitmap.biSize = sizeof bitmap;
  bitmap.biWidth = 64;
  bitmap.biHeight = 48;
  bitmap.biPlanes = 1;
  bitmap.biBitCount = 16;
  bitmap.biCompression = 0x32595559;
  bitmap.biSizeImage = kCaptureImageBytes;
  return platform::CreateKsPin(filter_, &request, sizeof request, &pin_);
}

PKSPIN Session::Pin() { return &platform::LiveFileObject(pin_)->pin->ks.object; }

NTSTATUS Session::SetState(KSSTATE state) {
  KSPROPERTY property{};
  property.Set = KSPROPSETID_Connection;
  property.Id = KSPROPERTY_CONNECTION_STATE;
  property.Flags = KSPROPERTY_TYPE_SET;
  uint64_t information = 0;
  return platform::KsDeviceControl(pin_, IOCTL_KS_PROPERTY, &property, sizeof property, &state, sizeof state,
                                   &information, nullptr);
}

namespace {
// Kernel-side tests pass the class driver's own file ids where an application would pass its handles.
void* SameId(const void* handle) { return const_cast<void*>(handle); }
}  // namespace

NTSTATUS Session::AssignClock() {
  platform::SetApplicationHandleResolver(SameId);
  NTSTATUS status = platform::CreateKsClock(filter_, &clock_);
  if (!NT_SUCCESS(status)) return status;
  KSPROPERTY property{};
  property.Set = KSPROPSETID_Stream;
  property.Id = KSPROPERTY_STREAM_MASTERCLOCK;
  property.Flags = KSPROPERTY_TYPE_SET;
  uint64_t information = 0;
  return platform::KsDeviceControl(pin_, IOCTL_KS_PROPERTY, &property, sizeof property, &clock_, sizeof clock_,
                                   &information, nullptr);
}

NTSTATUS Session::Queue(PendingRead& read) {
  uint64_t information = 0;
  NTSTATUS status = platform::KsDeviceControl(pin_, IOCTL_KS_READ_STREAM, nullptr, 0, read.header.data(),
                                              read.Header().Size, &information, [&read](int32_t status, uint64_t) {
                                                read.status = status;
                                                read.done = true;
                                              });
  if (status != STATUS_PENDING) {
    read.status = status;
    read.done = true;
  }
  return status;
}

void Session::ClosePin() {
  if (pin_ != nullptr) platform::CloseKsFile(pin_);
  pin_ = nullptr;
}

}  // namespace ks_test
