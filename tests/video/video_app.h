// Video filters as an application opens and runs them: finding a filter and a range, setting a picture
// control, running a pin at a format, reading one frame.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/user/ks_app.h"

namespace video_test {

constexpr ULONG kCapturePin = 0;
constexpr ULONG kPreviewPin = 1;

// The capture filter whose interface reference string is `reference` ("hdvideo1"), or INVALID_HANDLE_VALUE.
HANDLE OpenVideoFilter(const std::wstring& reference);

// Where one application runs a second stream of a channel: its filter's preview pin, or where the family's filters
// have one pin only, the capture pin of a second handle of the same filter, which this object opens and closes.
class SecondPin {
 public:
  SecondPin(HANDLE filter, const std::wstring& reference, unsigned videoPins);
  ~SecondPin();
  SecondPin(const SecondPin&) = delete;
  SecondPin& operator=(const SecondPin&) = delete;

  HANDLE Filter() const { return filter_; }
  ULONG PinId() const { return pinId_; }

 private:
  HANDLE ownFilter_ = INVALID_HANDLE_VALUE;
  HANDLE filter_;
  ULONG pinId_;
};

// The pin's ranges as the filter lists them (KSPROPERTY_PIN_DATARANGES); empty when the request fails.
std::vector<KS_DATARANGE_VIDEO> Ranges(HANDLE filter, ULONG pinId);
// Range `index` of the capture pin's list.
KS_DATARANGE_VIDEO RangeAt(HANDLE filter, size_t index);
// The index of the first capture range of this compression (a fourcc, or 0 for RGB with `bitCount`) and size.
std::optional<size_t> FindRange(HANDLE filter, ULONG compression, USHORT bitCount, LONG width, LONG height);

// A pin of `filter` at the format the intersection gives for `range`, created but still in STOP; nullptr when
// the intersection or the creation failed.
HANDLE CreateStoppedPin(HANDLE filter, ULONG pinId, const KS_DATARANGE_VIDEO& range);
// The same pin moved to RUN; the caller steps it down and closes it with StopPin.
HANDLE RunPin(HANDLE filter, ULONG pinId, const KS_DATARANGE_VIDEO& range);
HANDLE RunPin(HANDLE filter, ULONG pinId, size_t index);
void StopPin(HANDLE pin);

// A request of PROPSETID_VIDCAP_VIDEOPROCAMP item `id` with `flags` (GET or SET) on the filter, `value` both ways.
BOOL ProcAmp(HANDLE filter, ULONG id, ULONG flags, KSPROPERTY_VIDEOPROCAMP_S* value);

// Whether the top row of a YUY2 frame `width` pixels wide shows the eight colour bars behind a message, from white to
// black, each darker than the one before.
bool TopRowShowsColourBars(const uint8_t* yuy2, uint32_t width);

// Reads one frame into `frame`; false when none completed within a generous deadline.
bool ReadFrame(HANDLE pin, ks_app::Frame& frame, DWORD* used);
// The wait of ReadFrame, for a read already sent with frame.Read: false when it did not complete within the same
// deadline (it is then cancelled, so that the buffer may go) or completed with an error.
bool AwaitFrame(HANDLE pin, ks_app::Frame& frame, DWORD* used);

}  // namespace video_test
