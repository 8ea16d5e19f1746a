// The application's view of the driver's capture filters, in the calls a Windows program makes: SetupDi*
// enumeration of KSCATEGORY_CAPTURE, CreateFileW, property requests for the pins' data ranges and the channel's
// input, and the board's settings value through its device key.
#pragma once

#include <windows.h>
#include <ks.h>
#include <ksmedia.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/capture/video_format.h"

namespace capture_tool {

constexpr ULONG kCapturePinId = 0;
constexpr ULONG kPreviewPinId = 1;

struct FilterEntry {
  std::string name;   // the interface's reference string: "hdvideo1"
  std::wstring path;  // for CreateFileW
  DWORD devInst;      // the device the filter belongs to
};

// The present capture interfaces, in enumeration order.
std::vector<FilterEntry> CaptureFilters();

// Saves the board's capture settings value (REG_DWORD "TesselSettings" under the device's hardware key), as the
// settings program does; filters opened afterwards read it.
bool SaveSettingsValue(DWORD devInst, uint32_t value, std::string& error);

// One data range a pin offers, in the pin's order.
struct OfferedFormat {
  PixelFormat format;
  uint32_t width;
  uint32_t height;
  int64_t interval;  // AvgTimePerFrame, 100 ns units
  KS_DATARANGE_VIDEO range;
};

// The channel's input as the driver reports it (its private property set).
struct ReportedInput {
  uint32_t channel;  // from 1
  uint32_t width;    // 0 without a valid input
  uint32_t height;   // frame lines
};

class CaptureFilter {
 public:
  static std::unique_ptr<CaptureFilter> Open(const FilterEntry& entry, std::string& error);
  ~CaptureFilter();
  CaptureFilter(const CaptureFilter&) = delete;
  CaptureFilter& operator=(const CaptureFilter&) = delete;

  HANDLE Handle() const { return handle_; }
  const std::string& Name() const { return name_; }
  // The video ranges of pin `pinId` in the four formats the tool knows; empty with `error` set when the request fails.
  std::vector<OfferedFormat> Offered(ULONG pinId, std::string& error) const;
  // Empty when the driver does not answer.
  std::optional<ReportedInput> Input() const;
  // The kinds of pin the filter has (capture, then preview where it has one); 0 when the driver does not answer.
  ULONG PinTypes() const;

 private:
  CaptureFilter(HANDLE handle, std::string name) : handle_(handle), name_(std::move(name)) {}

  HANDLE handle_;
  std::string name_;
};

// The layout of frames in a video info header's format; empty for a format the tool does not know.
std::optional<FrameLayout> LayoutOfBitmap(const KS_BITMAPINFOHEADER& bmi);

// "error 87 (ERROR_INVALID_PARAMETER)" for the common ones, else "error N".
std::string Win32ErrorText(DWORD error);

}  // namespace capture_tool
