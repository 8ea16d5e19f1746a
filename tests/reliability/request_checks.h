// What the request-status scenarios share: value buffers pre-filled with a pattern and followed by a guard, a
// request sent with its reply (Win32 error and bytes returned), the check that a refused request wrote nothing, and
// the filters and formats of a family-1 board as an application finds them.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <ks.h>
#include <ksmedia.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/reliability/capture_streams.h"
#include "tests/user/ks_app.h"

namespace reliability {

constexpr uint8_t kPatternByte = 0x5C;
constexpr size_t kGuardBytes = 64;
// An expected size of "any, as long as it fits the buffer".
constexpr DWORD kAnySize = 0xFFFFFFFF;

// `bytes` bytes filled with the pattern, and a guard of the same pattern after them.
class PatternBuffer {
 public:
  explicit PatternBuffer(size_t bytes) : storage_((bytes + kGuardBytes + 7) / 8), bytes_(bytes) {
    std::memset(storage_.data(), kPatternByte, storage_.size() * 8);
  }
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(storage_.data()); }
  size_t Bytes() const { return bytes_; }
  // True when every byte from `from` to the end of the guard still holds the pattern.
  bool UntouchedFrom(size_t from) const {
    const auto* bytes = reinterpret_cast<const uint8_t*>(storage_.data());
    return std::all_of(bytes + from, bytes + bytes_ + kGuardBytes, [](uint8_t b) { return b == kPatternByte; });
  }

 private:
  std::vector<uint64_t> storage_;
  size_t bytes_;
};

// How a request came back: ERROR_SUCCESS or the Win32 error, and the bytes returned.
struct Reply {
  DWORD error;
  DWORD returned;
};

inline Reply SendProperty(HANDLE object, const void* request, ULONG requestBytes, PatternBuffer& value) {
  DWORD returned = 0xDEAD;
  SetLastError(ERROR_SUCCESS);
  const BOOL ok = DeviceIoControl(object, IOCTL_KS_PROPERTY, const_cast<void*>(request), requestBytes,
                                  value.Bytes() != 0 ? value.Data() : nullptr, static_cast<DWORD>(value.Bytes()),
                                  &returned, nullptr);
  return Reply{ok ? DWORD{ERROR_SUCCESS} : GetLastError(), returned};
}

// The reply is `error` with `returned` bytes (kAnySize: any non-zero size that fits), and nothing was written to the
// value buffer but the answer: nothing at all on a failure, including a size query (ERROR_MORE_DATA).
inline ::testing::AssertionResult AnsweredWith(const Reply& reply, DWORD error, DWORD returned, const PatternBuffer& value) {
  if (reply.error != error)
    return ::testing::AssertionFailure() << "error " << reply.error << ", expected " << error;
  const bool sizeFits = returned == kAnySize ? reply.returned != 0 && (error == ERROR_MORE_DATA || reply.returned <= value.Bytes())
                                             : reply.returned == returned;
  if (!sizeFits) return ::testing::AssertionFailure() << reply.returned << " bytes returned, expected " << returned;
  const size_t written = error == ERROR_SUCCESS ? reply.returned : 0;
  if (!value.UntouchedFrom(written))
    return ::testing::AssertionFailure() << "bytes changed past the " << written << " answered";
  return ::testing::AssertionSuccess();
}

// The first capture filter of the device whose interface path holds `reference` ("hdvideo1", "hdaudio1").
inline HANDLE OpenFilterOf(uint32_t devInst, const GUID& category, const wchar_t* reference) {
  for (const ks_app::Interface& found : ks_app::Interfaces(category))
    if (found.devInst == devInst && found.path.find(reference) != std::wstring::npos) return ks_app::OpenFilter(found.path);
  return INVALID_HANDLE_VALUE;
}

// The pin's data range with this bit depth, compression and size; empty when it offers none.
inline std::vector<uint64_t> VideoRangeOf(HANDLE filter, ULONG pinId, WORD bitCount, DWORD compression, LONG width,
                                          LONG height) {
  DWORD size = 0;
  ks_app::PinProperty(filter, pinId, KSPROPERTY_PIN_DATARANGES, nullptr, 0, &size);
  std::vector<uint64_t> list((size + 7) / 8);
  if (size == 0 || !ks_app::PinProperty(filter, pinId, KSPROPERTY_PIN_DATARANGES, list.data(), size, &size)) return {};
  const auto* items = reinterpret_cast<const KSMULTIPLE_ITEM*>(list.data());
  const auto* at = reinterpret_cast<const uint8_t*>(items + 1);
  for (ULONG i = 0; i < items->Count; ++i) {
    const auto* range = reinterpret_cast<const KS_DATARANGE_VIDEO*>(at);
    const KS_BITMAPINFOHEADER& bmi = range->VideoInfoHeader.bmiHeader;
    if (bmi.biBitCount == bitCount && bmi.biCompression == compression && bmi.biWidth == width && bmi.biHeight == height) {
      std::vector<uint64_t> copy((range->DataRange.FormatSize + 7) / 8);
      std::memcpy(copy.data(), range, range->DataRange.FormatSize);
      return copy;
    }
    at += (range->DataRange.FormatSize + 7) & ~7u;
  }
  return {};
}

constexpr DWORD kFourccYuy2 = 0x32595559;  // 'YUY2'
constexpr DWORD kFourccNv12 = 0x3231564E;  // 'NV12'

}  // namespace reliability
