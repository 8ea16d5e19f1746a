// The driver's own declarations of the settings bits and of the private property set, in plain types, so that a
// test built with the application's wchar_t can hold Tessel's declarations against them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessel_test {

struct DriverDeclarations {
  uint32_t fixedFrameRate, mftEnabled, matchInput, validMask, defaultValue;
  uint8_t propertySet[16];  // the GUID in memory order
  uint32_t channelInfoId, inputResolutionId, defaultsId;
  size_t channelInfoSize;
  size_t channelOffset, widthOffset, heightOffset, mftSupportedOffset;
};

DriverDeclarations DriversDeclarations();

}  // namespace tessel_test
