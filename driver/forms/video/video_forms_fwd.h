// The names of the video forms, and the kinds of pin state steps and format negotiation, for a family description
// that names its hooks' types before the forms are known.
#pragma once

namespace forms {

template <class Family>
struct CVideoCaptureFilter;
template <class Family>
class CVideoCapturePin;

// The state steps family 1's pins take (reference_pin_states_impl.h). A family names its pins' steps as
// `Family::PinStates`; each kind of steps is its own overload set of the pin, so families that take different steps
// never give one function two definitions.
struct ReferencePinStates {
  // ACQUIRE from STOP starts the pin's reading at the slot's first capture buffer (RUN does in any case).
  static constexpr bool kReadIndexResetAtAcquire = true;
  // Stop logs the family's lines around giving the slot back.
  static constexpr bool kLogsSlotRelease = true;
};
// The reference steps as the standard-definition boards take them: the read index is left to RUN, and the slot goes
// back without log lines.
struct SdPinStates : ReferencePinStates {
  static constexpr bool kReadIndexResetAtAcquire = false;
  static constexpr bool kLogsSlotRelease = false;
};
// The standard-definition steps for a filter of one pin: ACQUIRE takes the slot and STOP gives it back without a log
// line either way.
struct SinglePinStates : SdPinStates {
  static constexpr bool kLogsSlotTaking = false;
};
// The steps of the pins whose filter carries a drain event (drain_pin_states_impl.h): a format change and the last
// pin's Stop wait for the running processing pass in timed waits on the event.
struct DrainPinStates {};

// How a family's video pins negotiate formats, named as `Family::FormatNegotiation` (TolerantFormats when the family
// names none). Tolerant (video_pin_impl.h): the caller's range matches on its flag fields, and an NV12 header is
// rewritten to 12 bits and 3/2 bytes a pixel. Strict (strict_pin_format_impl.h): the caller's caps must equal the
// offered range's byte for byte, SetFormat takes only the range's own width, signed height and compression, nothing
// is mended, and an accepted format is published as the channel's output at once.
struct TolerantFormats {
  static constexpr bool kMendsNv12Header = true;
};
struct StrictFormats {
  static constexpr bool kMendsNv12Header = false;
};

template <class Family>
struct FormatNegotiationOf {
  using Kind = TolerantFormats;
};
template <class Family>
  requires requires { typename Family::FormatNegotiation; }
struct FormatNegotiationOf<Family> {
  using Kind = typename Family::FormatNegotiation;
};

}  // namespace forms
