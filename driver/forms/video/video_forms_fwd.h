// The names of the video forms, for a family description that names its hooks' types before the forms are known.
#pragma once

namespace forms {

template <class Family>
struct CVideoCaptureFilter;
template <class Family>
class CVideoCapturePin;

}  // namespace forms
