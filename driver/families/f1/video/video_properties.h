// The video filter's property sets: the picture controls and the private channel-information set.
#pragma once

#include "driver/common/kernel.h"

namespace family1 {

extern const KSAUTOMATION_TABLE VideoFilterAutomation;

}  // namespace family1
