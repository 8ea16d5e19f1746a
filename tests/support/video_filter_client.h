// A video filter and its capture pin opened as an application opens them, on a board bound to a family's own
// device-callback table: the channel property, the pin's ranges, the intersection, and a pin connected at a format,
// stepped through its states, given new formats and read. The family suites of single-pin families share it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver/common/ks_guids.h"
#include "driver/lib/ks/capture_channel_info.h"
#include "driver/lib/ks/capture_settings.h"
#include "platform/kernel/device_interface.h"
#include "platform/kernel/registry.h"
#include "platform/ks/ks_bridge.h"
#include "tests/support/wait_until.h"

#include <ksmedia.h>

namespace video_client {

using Bytes = std::vector<uint8_t>;

// "HDVideo<n>".
inline std::u16string Numbered(const char16_t* name, ULONG n) {
  std::u16string text = name;
  for (const char c : std::to_string(n)) text.push_back(static_cast<char16_t>(c));
  return text;
}

// The board's stored settings value (CAPTURE_SETTINGS_*), which filters opened from then on read.
template <class Device>
void SetCaptureSettings(Device* device, ULONG value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  platform::SetDeviceRegistryValue(device->m_pKsDevice->PhysicalDeviceObject, u"TesselSettings", REG_DWORD,
                                   Bytes(bytes, bytes + sizeof value));
}

inline KSIDENTIFIER Identifier(const GUID& set, ULONG id, ULONG flags) {
  KSIDENTIFIER identifier{};
  identifier.Set = set;
  identifier.Id = id;
  identifier.Flags = flags;
  return identifier;
}

inline KS_VIDEOINFOHEADER* VideoInfoOf(Bytes& format) {
  return reinterpret_cast<KS_VIDEOINFOHEADER*>(format.data() + sizeof(KSDATAFORMAT));
}

// The filter of video channel `ch` (filter number ch + 1 on board index 0), closed at the end of the scope.
class OpenFilter {
 public:
  OpenFilter(PKSDEVICE device, ULONG ch) {
    const std::u16string link = platform::RegisterDeviceInterface(
        device->PhysicalDeviceObject, ks_guids::kCategoryCapture, Numbered(u"HDVideo", ch + 1));
    status_ = platform::OpenKsFilter(link, &file_);
  }
  ~OpenFilter() {
    if (file_ != nullptr) platform::CloseKsFile(file_);
  }
  OpenFilter(const OpenFilter&) = delete;
  OpenFilter& operator=(const OpenFilter&) = delete;
  int32_t Status() const { return status_; }
  platform::KsFileId File() const { return file_; }

  int32_t Property(const void* request, uint32_t requestBytes, void* answer, uint32_t answerBytes,
                   uint64_t* returned) {
    return platform::KsDeviceControl(file_, IOCTL_KS_PROPERTY, request, requestBytes, answer, answerBytes, returned,
                                     nullptr);
  }

  // Item 0 of the private property set.
  CaptureChannelInfo ChannelInfo() {
    KSPROPERTY property = Identifier(KSPROPSETID_CaptureSettings, 0, KSPROPERTY_TYPE_GET);
    CaptureChannelInfo info{0xFF, 0xFF, 0xFF, 0xFF};
    uint64_t returned = 0;
    EXPECT_EQ(Property(&property, sizeof property, &info, sizeof info, &returned), STATUS_SUCCESS);
    EXPECT_EQ(returned, sizeof info);
    return info;
  }

  // The capture pin's ranges as the filter lists them (at most `count`).
  std::vector<KS_DATARANGE_VIDEO> Ranges(ULONG count) {
    KSP_PIN request{};
    request.Property = Identifier(KSPROPSETID_Pin, KSPROPERTY_PIN_DATARANGES, KSPROPERTY_TYPE_GET);
    std::vector<uint64_t> list(count * sizeof(KS_DATARANGE_VIDEO) / 8 + 8);
    uint64_t returned = 0;
    EXPECT_EQ(Property(&request, sizeof request, list.data(), static_cast<uint32_t>(list.size() * 8), &returned),
              STATUS_SUCCESS);
    const auto* header = reinterpret_cast<const KSMULTIPLE_ITEM*>(list.data());
    const auto* first = reinterpret_cast<const KS_DATARANGE_VIDEO*>(header + 1);
    return std::vector<KS_DATARANGE_VIDEO>(first, first + header->Count);
  }

  // The capture pin's intersection with the one caller range `caller` into `bufferBytes` bytes; `format` receives
  // what the driver wrote (the bytes it reports).
  int32_t Intersect(const Bytes& caller, uint32_t bufferBytes, Bytes* format) {
    Bytes request(sizeof(KSP_PIN) + sizeof(KSMULTIPLE_ITEM) + caller.size());
    auto* pin = reinterpret_cast<KSP_PIN*>(request.data());
    pin->Property = Identifier(KSPROPSETID_Pin, KSPROPERTY_PIN_DATAINTERSECTION, KSPROPERTY_TYPE_GET);
    pin->PinId = 0;
    auto* ranges = reinterpret_cast<KSMULTIPLE_ITEM*>(pin + 1);
    *ranges = KSMULTIPLE_ITEM{static_cast<ULONG>(sizeof(KSMULTIPLE_ITEM) + caller.size()), 1};
    std::memcpy(ranges + 1, caller.data(), caller.size());
    Bytes answer(bufferBytes + 8);
    uint64_t returned = 0;
    const int32_t status = Property(request.data(), static_cast<uint32_t>(request.size()), answer.data(),
                                    bufferBytes, &returned);
    answer.resize(returned <= bufferBytes ? returned : 0);
    *format = answer;
    return status;
  }

 private:
  platform::KsFileId file_ = nullptr;
  int32_t status_ = 0;
};

// The filter's capture pin connected at `format`; stepped down to STOP and closed at the end of the scope.
class ConnectedPin {
 public:
  ConnectedPin(OpenFilter& filter, const Bytes& format) {
    std::vector<uint64_t> connect((sizeof(KSPIN_CONNECT) + format.size() + 7) / 8);
    auto* pinConnect = reinterpret_cast<KSPIN_CONNECT*>(connect.data());
    pinConnect->Interface = Identifier(KSINTERFACESETID_Standard, KSINTERFACE_STANDARD_STREAMING, 0);
    pinConnect->Medium = Identifier(KSMEDIUMSETID_Standard, KSMEDIUM_TYPE_ANYINSTANCE, 0);
    pinConnect->PinId = 0;
    pinConnect->Priority = KSPRIORITY{KSPRIORITY_NORMAL, 1};
    std::memcpy(pinConnect + 1, format.data(), format.size());
    status_ = platform::CreateKsPin(filter.File(), pinConnect,
                                    static_cast<uint32_t>(sizeof(KSPIN_CONNECT) + format.size()), &pin_);
  }
  ~ConnectedPin() {
    if (pin_ == nullptr) return;
    for (KSSTATE state : {KSSTATE_PAUSE, KSSTATE_ACQUIRE, KSSTATE_STOP}) SetState(state);
    platform::CloseKsFile(pin_);
  }
  ConnectedPin(const ConnectedPin&) = delete;
  ConnectedPin& operator=(const ConnectedPin&) = delete;
  int32_t Status() const { return status_; }

  int32_t SetState(KSSTATE state) {
    KSPROPERTY property = Identifier(KSPROPSETID_Connection, KSPROPERTY_CONNECTION_STATE, KSPROPERTY_TYPE_SET);
    uint64_t returned = 0;
    return platform::KsDeviceControl(pin_, IOCTL_KS_PROPERTY, &property, sizeof property, &state, sizeof state,
                                     &returned, nullptr);
  }

  // Reads one frame of `bytes` (the buffer pre-filled with 0xEE); the bytes used, or -1 when none completed.
  int64_t ReadFrame(Bytes& frame, uint32_t bytes) {
    frame.assign(bytes, 0xEE);
    std::vector<uint64_t> header((sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO) + 7) / 8, 0);
    auto* h = reinterpret_cast<KSSTREAM_HEADER*>(header.data());
    h->Size = sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO);
    h->FrameExtent = bytes;
    h->Data = frame.data();
    std::atomic<bool> done{false};
    std::atomic<int32_t> result{0};
    uint64_t information = 0;
    const int32_t status = platform::KsDeviceControl(
        pin_, IOCTL_KS_READ_STREAM, nullptr, 0, h, h->Size, &information, [&](int32_t s, uint64_t) {
          result = s;
          done = true;
        });
    if (status == STATUS_PENDING) {
      if (!test_support::WaitUntil([&] { return done.load(); })) {
        platform::CancelKsIo(pin_);
        test_support::WaitUntil([&] { return done.load(); });
        return -1;
      }
    } else {
      result = status;
    }
    return result == STATUS_SUCCESS ? static_cast<int64_t>(h->DataUsed) : -1;
  }

  int32_t SetFormat(Bytes format) {
    KSPROPERTY property = Identifier(KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT, KSPROPERTY_TYPE_SET);
    uint64_t returned = 0;
    return platform::KsDeviceControl(pin_, IOCTL_KS_PROPERTY, &property, sizeof property, format.data(),
                                     static_cast<uint32_t>(format.size()), &returned, nullptr);
  }

 private:
  platform::KsFileId pin_ = nullptr;
  int32_t status_ = 0;
};

}  // namespace video_client
