// The selected board's settings value: shown in the three option lists, saved, and reset to the board's defaults.
#pragma once

#include <windows.h>

// Shows the selected board's channels and stored settings, and enables what can be used.
void LoadDeviceSettings();
// Sets the three option lists from a settings value; `mftOffered` says whether the board offers the MFT interface.
void ApplySettingsToControls(DWORD value, bool mftOffered);
// Writes the value the lists show into the selected board's hardware key.
void OnSaveSettings();
// Shows the board's default value in the lists; nothing is written until Save.
void OnRestoreDefaults();
