// The driver's declarations read from its own headers (built as kernel-side code).
#include "tests/manager/driver_declarations.h"

#include <cstring>

#include "driver/lib/ks/capture_channel_info.h"
#include "driver/lib/ks/capture_settings.h"

namespace tessel_test {

// Takes every value from the driver's headers by name, so a change there reaches the comparing
// test without an edit here. Only plain integers and bytes leave this function, and the caller
// needs none of those headers.
DriverDeclarations DriversDeclarations() {
  DriverDeclarations d{};
  d.fixedFrameRate = CAPTURE_SETTINGS_FIXED_FRAME_RATE;
  d.mftEnabled = CAPTURE_SETTINGS_MFT_ENABLED;
  d.matchInput = CAPTURE_SETTINGS_MATCH_INPUT;
  d.validMask = CAPTURE_SETTINGS_VALID_MASK;
  d.defaultValue = CAPTURE_SETTINGS_DEFAULT;
  // Copied as raw bytes, so the test can compare 16 bytes without sharing a GUID type with the
  // driver.
  std::memcpy(d.propertySet, &KSPROPSETID_CaptureSettings, sizeof d.propertySet);
  d.channelInfoId = KSPROPERTY_CAPTURESETTINGS_CHANNEL_INFO;
  d.inputResolutionId = KSPROPERTY_CAPTURESETTINGS_INPUT_RESOLUTION;
  d.defaultsId = KSPROPERTY_CAPTURESETTINGS_DEFAULTS;
  // The size and the offsets together reveal a moved or resized field, which would make the
  // application read wrong numbers from the driver's answer.
  d.channelInfoSize = sizeof(CaptureChannelInfo);
  d.channelOffset = offsetof(CaptureChannelInfo, Channel);
  d.widthOffset = offsetof(CaptureChannelInfo, Width);
  d.heightOffset = offsetof(CaptureChannelInfo, Height);
  d.mftSupportedOffset = offsetof(CaptureChannelInfo, MftSupported);
  return d;
}

}  // namespace tessel_test
