// Ids of Tessel's controls and resources: shared by the window code, the resource script and the GUI test.
#pragma once

#define IDI_APP_ICON 101

#define IDC_DEVICE_COMBO 101
#define IDC_REFRESH 102
#define IDC_SAVE 103
#define IDC_RESTORE_DEFAULTS 104
#define IDC_LANGUAGE 105
