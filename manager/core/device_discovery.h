// Finding the capture boards: every capture interface that answers the private property set, grouped by board.
#pragma once

// Rebuilds g_Devices, the device list and the channel list, and loads the selected board's settings. Keeps the
// selected board selected when it is still present, else selects the first.
void RefreshDevices();
