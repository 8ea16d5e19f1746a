// Tessel's global state: the interface language, the boards found, the controls the core fills, and the status line.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <string>
#include <vector>

#include "manager/core/capture_device_entry.h"

extern bool g_UiChinese;                        // the interface is in Chinese
extern std::vector<CaptureDeviceEntry> g_Devices;  // the boards of the last discovery, in discovery order
// The device-information set of the last discovery (INVALID_HANDLE_VALUE when none): the entries' DevInfo records
// belong to it, so it stays open until the next discovery or the window's end.
extern HDEVINFO g_hDevInfo;
extern bool g_SettingsReadable;  // the selected board's settings could be read, or were absent
extern std::wstring g_StatusTextEn;
extern std::wstring g_StatusTextZh;

// Controls the window creates and the core fills.
extern HWND g_hDeviceCombo;
extern HWND g_hChannelList;
extern HWND g_hFrameRateCombo;
extern HWND g_hMftCombo;
extern HWND g_hResolutionCombo;
extern HWND g_hSaveButton;
extern HWND g_hRestoreButton;
extern HWND g_hStatusText;

// The board selected in the device list, or nullptr when none is.
CaptureDeviceEntry* SelectedDevice();

// Keeps both forms of a status message and shows the one of the current language.
void SetStatusText(const wchar_t* chinese, const wchar_t* english);
