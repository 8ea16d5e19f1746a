// The board's capture settings value ("TesselSettings" under the device hardware key) and its reader.
#pragma once

#include "driver/common/kernel.h"

// Bits of the value; a value with any other bit set is invalid as a whole. Tessel declares the same bits.
constexpr ULONG CAPTURE_SETTINGS_FIXED_FRAME_RATE = 0x1;  // timer pacing, repeat of the last frame
constexpr ULONG CAPTURE_SETTINGS_MFT_ENABLED = 0x2;       // stored and shown by Tessel; the driver never reads it
constexpr ULONG CAPTURE_SETTINGS_MATCH_INPUT = 0x4;       // the range matching the current input is listed first
constexpr ULONG CAPTURE_SETTINGS_VALID_MASK = 0x7;
constexpr ULONG CAPTURE_SETTINGS_DEFAULT = 2;

// The value stored for the board, or `defaultValue` when it is absent, not a 4-byte REG_DWORD, or invalid.
// Called at PASSIVE_LEVEL from a video filter's Create.
ULONG ReadCaptureSettings(PDEVICE_OBJECT physicalDevice, ULONG defaultValue);
