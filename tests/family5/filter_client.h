// A family-5 board's video filter opened as an application opens it, through the class driver's entry points with
// plain types: its channel property, its capture pin's ranges, and a pin run at one of them whose frames are read.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver/common/ks_guids.h"
#include "driver/families/f5/device/device.h"
#include "driver/families/f5/video/family5_ranges.h"
#include "driver/lib/ks/capture_channel_info.h"
#include "driver/lib/ks/capture_settings.h"
#include "platform/kernel/device_interface.h"
#include "platform/kernel/registry.h"
#include "platform/ks/ks_bridge.h"
#include "tests/support/wait_until.h"

#include <ksmedia.h>

namespace family5_testing {

// "HDVideo<n>", "HDAudio<n>".
inline std::u16string Numbered(const char16_t* name, ULONG n) {
  std::u16string text = name;
  // Digits are plain ASCII, so widening them one by one gives valid UTF-16: n = 12 appends u'1'
  // and u'2'.
  for (const char c : std::to_string(n)) text.push_back(static_cast<char16_t>(c));
  return text;
}

// The board's stored settings: Match Input only (the default value leaves it off).
inline void SetMatchInput(family5::Device* device) {
  const ULONG value = CAPTURE_SETTINGS_MATCH_INPUT;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  // The setting is handed over as the raw bytes of the ULONG, in the host's byte order, which is
  // how a REG_DWORD is stored.
  platform::SetDeviceRegistryValue(device->m_pKsDevice->PhysicalDeviceObject, u"TesselSettings", REG_DWORD,
                                   std::vector<uint8_t>(bytes, bytes + sizeof value));
}

// A video filter opened as an application opens it, closed at the end of the scope.
class OpenFilter {
 public:
  OpenFilter(family5::Device* device, ULONG ch) {
    // Filter names count from 1, so channel 0 opens "HDVideo1". The board index is not added: a
    // board with index 1 names its channel 0 "HDVideo5", so this class fits boards with index 0.
    const std::u16string link = platform::RegisterDeviceInterface(
        device->m_pKsDevice->PhysicalDeviceObject, ks_guids::kCategoryCapture, Numbered(u"HDVideo", ch + 1));
    // A constructor cannot return the status, so it is kept for the test to assert through
    // Status() before it uses the filter.
    status_ = platform::OpenKsFilter(link, &file_);
  }
  ~OpenFilter() {
    if (file_ != nullptr) platform::CloseKsFile(file_);
  }
  // The object owns its file handle; a copy would close the same file a second time.
  OpenFilter(const OpenFilter&) = delete;
  OpenFilter& operator=(const OpenFilter&) = delete;
  int32_t Status() const { return status_; }

  // Item 0 of the private property set.
  CaptureChannelInfo ChannelInfo() {
    KSPROPERTY property{};
    property.Set = KSPROPSETID_CaptureSettings;
    property.Id = 0;
    property.Flags = KSPROPERTY_TYPE_GET;
    // Pre-filled with 0xFF so that a field the handler leaves alone shows up as 255 and cannot
    // pass for the zeros expected when no format is detected.
    CaptureChannelInfo info{0xFF, 0xFF, 0xFF, 0xFF};
    uint64_t returned = 0;
    EXPECT_EQ(platform::KsDeviceControl(file_, IOCTL_KS_PROPERTY, &property, sizeof property, &info, sizeof info,
                                        &returned, nullptr),
              STATUS_SUCCESS);
    EXPECT_EQ(returned, sizeof info);
    return info;
  }

  platform::KsFileId File() const { return file_; }

  // The capture pin's ranges as the filter lists them.
  std::vector<KS_DATARANGE_VIDEO> Ranges() {
    KSP_PIN request{};
    request.Property.Set = KSPROPSETID_Pin;
    request.Property.Id = KSPROPERTY_PIN_DATARANGES;
    request.Property.Flags = KSPROPERTY_TYPE_GET;
    request.PinId = 0;
    // Built from 8-byte words to align the header and the records behind it. The division may drop
    // a remainder; the 8 extra words (64 bytes) cover that and the KSMULTIPLE_ITEM.
    std::vector<uint64_t> list(family5::kVideoRangeCount * sizeof(KS_DATARANGE_VIDEO) / 8 + 8);
    uint64_t returned = 0;
    EXPECT_EQ(platform::KsDeviceControl(file_, IOCTL_KS_PROPERTY, &request, sizeof request, list.data(),
                                        static_cast<uint32_t>(list.size() * 8), &returned, nullptr),
              STATUS_SUCCESS);
    const auto* header = reinterpret_cast<const KSMULTIPLE_ITEM*>(list.data());
    // The records follow the header directly. Stepping by sizeof(KS_DATARANGE_VIDEO) relies on all
    // of them having that size; a shorter or longer record would shift those after it.
    const auto* first = reinterpret_cast<const KS_DATARANGE_VIDEO*>(header + 1);
    return std::vector<KS_DATARANGE_VIDEO>(first, first + header->Count);
  }

 private:
  platform::KsFileId file_ = nullptr;
  int32_t status_ = 0;
};

// A pin of an open filter at the format the filter's intersection gives for `range`, moved to RUN; stepped down to
// STOP and closed at the end of the scope.
class RunningPin {
 public:
  // Works in three steps: ask the filter for a format that meets the range, create the pin with
  // it, then climb to RUN. If either of the first two fails, pin_ stays null and Running() is
  // false, so check that before reading.
  RunningPin(OpenFilter& filter, ULONG pinId, const KS_DATARANGE_VIDEO& range) {
    const uint32_t requestBytes = sizeof(KSP_PIN) + sizeof(KSMULTIPLE_ITEM) + sizeof range;
    std::vector<uint64_t> request((requestBytes + 7) / 8);
    auto* pin = reinterpret_cast<KSP_PIN*>(request.data());
    pin->Property.Set = KSPROPSETID_Pin;
    pin->Property.Id = KSPROPERTY_PIN_DATAINTERSECTION;
    pin->Property.Flags = KSPROPERTY_TYPE_GET;
    pin->PinId = pinId;
    // The intersection request is one block: KSP_PIN, then this header, then the range. Size
    // counts the header and the range but not the KSP_PIN; the count is 1.
    auto* ranges = reinterpret_cast<KSMULTIPLE_ITEM*>(pin + 1);
    *ranges = KSMULTIPLE_ITEM{static_cast<ULONG>(sizeof(KSMULTIPLE_ITEM) + sizeof range), 1};
    std::memcpy(ranges + 1, &range, sizeof range);
    // Room for the connect structure and up to 1024 bytes of format. The intersection writes its
    // answer right behind the KSPIN_CONNECT, where pin creation expects the format, so nothing has
    // to be moved.
    std::vector<uint64_t> connect((sizeof(KSPIN_CONNECT) + 1024) / 8);
    uint64_t formatBytes = 0;
    const int32_t status = platform::KsDeviceControl(filter.File(), IOCTL_KS_PROPERTY, request.data(), requestBytes,
                                                     reinterpret_cast<KSPIN_CONNECT*>(connect.data()) + 1, 1024,
                                                     &formatBytes, nullptr);
    EXPECT_EQ(status, STATUS_SUCCESS) << "intersection";
    if (status != STATUS_SUCCESS) return;
    auto* pinConnect = reinterpret_cast<KSPIN_CONNECT*>(connect.data());
    pinConnect->Interface.Set = KSINTERFACESETID_Standard;
    pinConnect->Interface.Id = KSINTERFACE_STANDARD_STREAMING;
    pinConnect->Medium.Set = KSMEDIUMSETID_Standard;
    pinConnect->Medium.Id = KSMEDIUM_TYPE_ANYINSTANCE;
    pinConnect->PinId = pinId;
    pinConnect->Priority = KSPRIORITY{KSPRIORITY_NORMAL, 1};
    // The length covers just the bytes the intersection returned, not the whole 1024-byte reserve.
    EXPECT_EQ(platform::CreateKsPin(filter.File(), pinConnect,
                                    static_cast<uint32_t>(sizeof(KSPIN_CONNECT) + formatBytes), &pin_),
              STATUS_SUCCESS);
    if (pin_ == nullptr) return;
    // Kernel streaming moves between STOP and RUN through each state in between, so the order of
    // this list matters; the destructor walks it backwards.
    for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) {
      EXPECT_EQ(SetState(state), STATUS_SUCCESS) << "state " << state;
    }
  }
  // Declare a RunningPin after its OpenFilter: locals are destroyed in reverse order, so the pin
  // then closes before its filter.
  ~RunningPin() {
    if (pin_ == nullptr) return;
    for (KSSTATE state : {KSSTATE_PAUSE, KSSTATE_ACQUIRE, KSSTATE_STOP}) SetState(state);
    platform::CloseKsFile(pin_);
  }
  RunningPin(const RunningPin&) = delete;
  RunningPin& operator=(const RunningPin&) = delete;
  bool Running() const { return pin_ != nullptr; }

  // Reads one frame of `bytes` (the buffer pre-filled with 0xEE); the bytes used, or -1 when none completed.
  int64_t ReadFrame(std::vector<uint8_t>& frame, uint32_t bytes) {
    frame.assign(bytes, 0xEE);
    // One zeroed block holds the stream header and the KS_FRAME_INFO behind it; Size must cover
    // both to announce the extra part.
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
          // The result is stored before done is set, so a waiter that sees done also sees the
          // final result.
          result = s;
          done = true;
        });
    if (status == STATUS_PENDING) {
      if (!test_support::WaitUntil([&] { return done.load(); })) {
        // The callback refers to done and result on this stack, hence the second wait after the
        // cancel. The answer is -1 even if the read completes by then.
        platform::CancelKsIo(pin_);
        test_support::WaitUntil([&] { return done.load(); });
        return -1;
      }
    } else {
      // Any status but pending is already final, so there is nothing to wait for.
      result = status;
    }
    // DataUsed counts only on success; a successful read of no bytes gives 0, distinct from -1.
    return result == STATUS_SUCCESS ? static_cast<int64_t>(h->DataUsed) : -1;
  }

 private:
  // The constructor checks the returned status; the destructor ignores it and carries on down to
  // the close.
  int32_t SetState(KSSTATE state) {
    KSPROPERTY property{};
    property.Set = KSPROPSETID_Connection;
    property.Id = KSPROPERTY_CONNECTION_STATE;
    property.Flags = KSPROPERTY_TYPE_SET;
    uint64_t returned = 0;
    return platform::KsDeviceControl(pin_, IOCTL_KS_PROPERTY, &property, sizeof property, &state, sizeof state,
                                     &returned, nullptr);
  }
  platform::KsFileId pin_ = nullptr;
};

}  // namespace family5_testing
