// Tessel shares no code with the driver: its declarations of the settings bits and of the private property set must
// agree with the driver's, field for field.
#include <gtest/gtest.h>

#include <cstring>

#include "manager/core/capture_device_entry.h"
#include "manager/core/capture_settings_bits.h"
#include "tests/manager/driver_declarations.h"

namespace {

TEST(Declarations, TesselAndTheDriverAgreeOnTheSettingsBitsAndThePropertySet) {
  const tessel_test::DriverDeclarations driver = tessel_test::DriversDeclarations();
  EXPECT_EQ(CAPTURE_SETTINGS_FIXED_FRAME_RATE, driver.fixedFrameRate);
  EXPECT_EQ(CAPTURE_SETTINGS_MFT_ENABLED, driver.mftEnabled);
  EXPECT_EQ(CAPTURE_SETTINGS_MATCH_INPUT, driver.matchInput);
  EXPECT_EQ(CAPTURE_SETTINGS_VALID_MASK, driver.validMask);
  EXPECT_EQ(CAPTURE_SETTINGS_DEFAULT, driver.defaultValue);

  EXPECT_EQ(std::memcmp(&KSPROPSETID_CaptureSettings, driver.propertySet, sizeof driver.propertySet), 0);
  EXPECT_EQ(KSPROPERTY_CAPTURESETTINGS_CHANNEL_INFO, driver.channelInfoId);
  EXPECT_EQ(KSPROPERTY_CAPTURESETTINGS_INPUT_RESOLUTION, driver.inputResolutionId);
  EXPECT_EQ(KSPROPERTY_CAPTURESETTINGS_DEFAULTS, driver.defaultsId);
  EXPECT_EQ(sizeof(CaptureChannelInfo), driver.channelInfoSize);
  EXPECT_EQ(offsetof(CaptureChannelInfo, Channel), driver.channelOffset);
  EXPECT_EQ(offsetof(CaptureChannelInfo, Width), driver.widthOffset);
  EXPECT_EQ(offsetof(CaptureChannelInfo, Height), driver.heightOffset);
  EXPECT_EQ(offsetof(CaptureChannelInfo, MftSupported), driver.mftSupportedOffset);
}

}  // namespace
