// Opening family-1 video filters, setting picture controls, running pins and reading frames through the
// application-side calls.
#include "tests/video/video_app.h"

#include <vector>

namespace video_test {

// Drives a capture filter from the application side: finds it by the last part of its interface
// path, reads a pin's data ranges, and turns one range into a running stream. A range passes
// through the filter's intersection to become the connection format, and the pin made from it
// climbs ACQUIRE, PAUSE, RUN before frames are read. StopPin walks the same states back down and
// closes the handle. Handles returned here belong to the caller, except the one SecondPin opens
// for itself.
HANDLE OpenVideoFilter(const std::wstring& reference) {
  // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole path is compared.
  for (const ks_app::Interface& found : ks_app::Interfaces(KSCATEGORY_CAPTURE))
    if (found.path.substr(found.path.rfind(L'\\') + 1) == reference) return ks_app::OpenFilter(found.path);
  return INVALID_HANDLE_VALUE;
}

SecondPin::SecondPin(HANDLE filter, const std::wstring& reference, unsigned videoPins)
    : filter_(filter), pinId_(kPreviewPin) {
  // The caller's handle is only borrowed here: ownFilter_ stays invalid, so the destructor leaves
  // it open.
  if (videoPins >= 2) return;
  ownFilter_ = OpenVideoFilter(reference);
  filter_ = ownFilter_;
  pinId_ = kCapturePin;
}

SecondPin::~SecondPin() {
  if (ownFilter_ != INVALID_HANDLE_VALUE) CloseHandle(ownFilter_);
}

bool TopRowShowsColourBars(const uint8_t* yuy2, uint32_t width) {
  uint8_t previous = 255;
  for (uint32_t bar = 0; bar < 8; ++bar) {
    // YUY2 keeps luma in the even bytes, two bytes a pixel. At width 1920, bar 0 samples pixel 120
    // (byte 240) and bar 7 pixel 1800.
    const uint8_t luma = yuy2[2 * ((2 * bar + 1) * width / 16)];  // the middle of the bar
    if (luma >= previous && bar > 0) return false;
    previous = luma;
  }
  return yuy2[0] > 200 && previous < 32;
}

namespace {

// How long a read may wait for its frame: generous, for sanitizer builds on a busy machine.
constexpr DWORD kFrameDeadlineMs = 30000;

}  // namespace

std::vector<KS_DATARANGE_VIDEO> Ranges(HANDLE filter, ULONG pinId) {
  DWORD returned = 0;
  ULONG size = 0;
  // A buffer of one ULONG asks only for the list's size in bytes; the second request fetches the
  // list.
  if (!ks_app::PinProperty(filter, pinId, KSPROPERTY_PIN_DATARANGES, &size, sizeof size, &returned)) return {};
  // Elements of 64 bits keep the structures aligned; the size rounds up, so 20 bytes take 3
  // elements.
  std::vector<uint64_t> list((size + 7) / 8);
  if (!ks_app::PinProperty(filter, pinId, KSPROPERTY_PIN_DATARANGES, list.data(), size, &returned)) return {};
  const auto* header = reinterpret_cast<const KSMULTIPLE_ITEM*>(list.data());
  const auto* first = reinterpret_cast<const KS_DATARANGE_VIDEO*>(header + 1);
  return std::vector<KS_DATARANGE_VIDEO>(first, first + header->Count);
}

// A failed request gives an empty list, so at() throws std::out_of_range for it as for an index
// past the end.
KS_DATARANGE_VIDEO RangeAt(HANDLE filter, size_t index) { return Ranges(filter, kCapturePin).at(index); }

std::optional<size_t> FindRange(HANDLE filter, ULONG compression, USHORT bitCount, LONG width, LONG height) {
  const std::vector<KS_DATARANGE_VIDEO> ranges = Ranges(filter, kCapturePin);
  for (size_t i = 0; i < ranges.size(); ++i) {
    const KS_BITMAPINFOHEADER& bmi = ranges[i].VideoInfoHeader.bmiHeader;
    // Bit count matters only for compression 0, where it tells RGB24 from RGB32.
    if (bmi.biCompression == compression && (compression != 0 || bmi.biBitCount == bitCount) &&
        bmi.biWidth == width && bmi.biHeight == height)
      return i;
  }
  return std::nullopt;
}

HANDLE CreateStoppedPin(HANDLE filter, ULONG pinId, const KS_DATARANGE_VIDEO& range) {
  std::vector<uint64_t> format = ks_app::Intersect(filter, pinId, range);
  HANDLE pin = nullptr;
  if (format.empty() || ks_app::CreatePin(filter, pinId, reinterpret_cast<KSDATAFORMAT*>(format.data()), &pin) != 0)
    return nullptr;
  return pin;
}

HANDLE RunPin(HANDLE filter, ULONG pinId, const KS_DATARANGE_VIDEO& range) {
  HANDLE pin = CreateStoppedPin(filter, pinId, range);
  if (pin == nullptr) return nullptr;
  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN})
    if (!ks_app::SetState(pin, state)) return nullptr;
  return pin;
}

HANDLE RunPin(HANDLE filter, ULONG pinId, size_t index) { return RunPin(filter, pinId, RangeAt(filter, index)); }

void StopPin(HANDLE pin) {
  for (KSSTATE state : {KSSTATE_PAUSE, KSSTATE_ACQUIRE, KSSTATE_STOP}) ks_app::SetState(pin, state);
  CloseHandle(pin);
}

BOOL ProcAmp(HANDLE filter, ULONG id, ULONG flags, KSPROPERTY_VIDEOPROCAMP_S* value) {
  value->Property.Set = PROPSETID_VIDCAP_VIDEOPROCAMP;
  value->Property.Id = id;
  value->Property.Flags = flags;
  DWORD returned = 0;
  // One buffer serves as input and output, so a GET overwrites the request with its answer.
  return DeviceIoControl(filter, IOCTL_KS_PROPERTY, value, sizeof *value, value, sizeof *value, &returned, nullptr);
}

bool ReadFrame(HANDLE pin, ks_app::Frame& frame, DWORD* used) {
  // ERROR_IO_PENDING means the read is queued; any other error means there is nothing to wait for.
  if (!frame.Read(pin) && GetLastError() != ERROR_IO_PENDING) return false;
  return AwaitFrame(pin, frame, used);
}

bool AwaitFrame(HANDLE pin, ks_app::Frame& frame, DWORD* used) {
  if (WaitForSingleObject(frame.Overlapped().hEvent, kFrameDeadlineMs) != WAIT_OBJECT_0) {
    // The driver must not fill the buffer once the frame is gone: cancel the read and let it complete.
    CancelIo(pin);
    frame.Wait(pin, used);
    return false;
  }
  // A signalled event shows only that the read ended; this result tells success from error.
  return frame.Wait(pin, used) != FALSE;
}

}  // namespace video_test
