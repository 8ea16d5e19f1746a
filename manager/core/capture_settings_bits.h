// The bits of a board's capture settings value ("TesselSettings" under its device hardware key), as Tessel stores
// them. The driver declares the same bits for its reader; a test keeps the two declarations in step.
#pragma once

#include <windows.h>

constexpr DWORD CAPTURE_SETTINGS_FIXED_FRAME_RATE = 0x1;  // "Fixed Frame Rate": timer pacing, last frame repeated
constexpr DWORD CAPTURE_SETTINGS_MFT_ENABLED = 0x2;       // "Enabled" MFT camera interface; applies after a restart
constexpr DWORD CAPTURE_SETTINGS_MATCH_INPUT = 0x4;       // "Match Input": the current input's size listed first
constexpr DWORD CAPTURE_SETTINGS_VALID_MASK = 0x7;        // a value with any other bit set is invalid as a whole
constexpr DWORD CAPTURE_SETTINGS_DEFAULT = 2;             // what a board uses when it names no default of its own

// Whether `value` uses only the defined bits (it is below 8).
constexpr bool IsValidCaptureSettings(DWORD value) { return (value & ~CAPTURE_SETTINGS_VALID_MASK) == 0; }
