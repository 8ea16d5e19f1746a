// Board family 3's default capture settings value, and the property handler through which Tessel reads it.
#pragma once

#include "driver/common/kernel.h"
#include "driver/lib/ks/capture_settings.h"

#include <ks.h>

namespace family3 {

// A board without a valid stored value paces by timer with the last-frame repeat and lists the range matching its
// input first; Tessel shows this value as the board's restored default.
constexpr ULONG kDefaultCaptureSettings =
    CAPTURE_SETTINGS_FIXED_FRAME_RATE | CAPTURE_SETTINGS_MFT_ENABLED | CAPTURE_SETTINGS_MATCH_INPUT;

// The GET handler of the private property set's defaults item: writes kDefaultCaptureSettings into the 4-byte data
// buffer (the item's minimum, which the class driver checks) and reports 4 bytes. Needs no filter context and
// touches no hardware.
NTSTATUS GetCaptureSettingsDefaults(PIRP irp, PKSIDENTIFIER request, PVOID data);

}  // namespace family3
