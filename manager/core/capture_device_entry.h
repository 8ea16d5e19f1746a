// Tessel's record of one capture board, and the private property set through which a board's filters answer.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <vector>

// {B3D810E2-290F-491D-B27C-732D8919BF54}: GET requests only.
constexpr GUID KSPROPSETID_CaptureSettings = {0xB3D810E2, 0x290F, 0x491D, {0xB2, 0x7C, 0x73, 0x2D, 0x89, 0x19, 0xBF, 0x54}};
constexpr ULONG KSPROPERTY_CAPTURESETTINGS_CHANNEL_INFO = 0;      // a CaptureChannelInfo
constexpr ULONG KSPROPERTY_CAPTURESETTINGS_INPUT_RESOLUTION = 1;  // the same record, from boards without the settings value
constexpr ULONG KSPROPERTY_CAPTURESETTINGS_DEFAULTS = 2;          // the board's default settings value, 4 bytes

// The 16-byte answer about one filter's channel (little-endian, as the driver writes it).
struct CaptureChannelInfo {
  ULONG Channel;       // 1-based
  ULONG Width;         // input width in pixels; 0 without a valid input
  ULONG Height;        // input frame lines (an interlaced field height doubled); 0 without a valid input
  ULONG MftSupported;  // not 0 when the driver offers the MFT camera interface
};
static_assert(sizeof(CaptureChannelInfo) == 16, "the driver answers exactly 16 bytes");

// One board: the device instance its answering filters belong to, and what they said.
struct CaptureDeviceEntry {
  SP_DEVINFO_DATA DevInfo;         // its DevInst identifies the board; the settings key is opened through it
  bool MftSupported;               // from the board's first answer
  bool SettingsSupported;          // the first answer came from the channel item: the board reads the settings value
  DWORD DefaultSettings;           // the board's default settings value
  std::vector<CaptureChannelInfo> Channels;  // one per answering filter, by Channel ascending after discovery
};
