// The private property set through which Tessel learns a filter's channel and input resolution.
#pragma once

#include "driver/common/kernel.h"

// {B3D810E2-290F-491D-B27C-732D8919BF54}
inline constexpr GUID KSPROPSETID_CaptureSettings = {
    0xB3D810E2, 0x290F, 0x491D, {0xB2, 0x7C, 0x73, 0x2D, 0x89, 0x19, 0xBF, 0x54}};
constexpr ULONG KSPROPERTY_CAPTURESETTINGS_CHANNEL_INFO = 0;
constexpr ULONG KSPROPERTY_CAPTURESETTINGS_INPUT_RESOLUTION = 1;
constexpr ULONG KSPROPERTY_CAPTURESETTINGS_DEFAULTS = 2;

// The 16-byte answer of the channel item; Tessel declares the same layout.
struct CaptureChannelInfo {
  ULONG Channel;       // 1-based
  ULONG Width;         // 0 without a valid input
  ULONG Height;        // frame lines: an interlaced field height doubled; 0 without a valid input
  ULONG MftSupported;  // 0 from every board family
};
static_assert(sizeof(CaptureChannelInfo) == 16, "the answer is 16 bytes");
