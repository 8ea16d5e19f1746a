// The names of the video forms, and the kinds of pin state steps, for a family description that names its hooks'
// types before the forms are known.
#pragma once

namespace forms {

template <class Family>
struct CVideoCaptureFilter;
template <class Family>
class CVideoCapturePin;

// The state steps family 1's pins take (reference_pin_states_impl.h). A family names its pins' steps as
// `Family::PinStates`; each kind of steps is its own overload set of the pin, so families that take different steps
// never give one function two definitions.
struct ReferencePinStates {};
// The steps of the pins whose filter carries a drain event (drain_pin_states_impl.h): a format change and the last
// pin's Stop wait for the running processing pass in timed waits on the event.
struct DrainPinStates {};

}  // namespace forms
