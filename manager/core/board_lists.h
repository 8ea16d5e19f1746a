// The device and channel list boxes, filled from g_Devices: discovery fills them after a refresh, the settings view
// after a selection change, the language switch after a change of language.
#pragma once

// Fills the device list from g_Devices and selects `selection` (-1 for none).
void FillDeviceCombo(int selection);
// Fills the channel list with the selected board's channels and their input resolutions.
void FillChannelList();
