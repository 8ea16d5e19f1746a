// Producing one output frame for a video pin from its client slot: buffer choice, transport decoding, picture
// adjustment, scaling or rotation, and colour conversion (FillVideoFrame, declared with family 1's description).
#pragma once

#include "driver/common/kernel.h"
#include "driver/families/f1/video/video_family.h"
#include "driver/forms/video/fill_result.h"
#include "driver/forms/video/output_geometry.h"

namespace family1 {

using forms::kFillMessage;
using forms::kFillNothingNew;
using forms::kFillWritten;
using forms::InferOutputPitch;
using forms::LargestOutputImage;

}  // namespace family1
