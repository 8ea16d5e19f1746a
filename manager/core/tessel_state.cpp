// Tessel's global state and its status line.
#include "manager/core/tessel_state.h"

bool g_UiChinese = false;
std::vector<CaptureDeviceEntry> g_Devices;
HDEVINFO g_hDevInfo = INVALID_HANDLE_VALUE;
bool g_SettingsReadable = false;
std::wstring g_StatusTextEn;
std::wstring g_StatusTextZh;

HWND g_hDeviceCombo = nullptr;
HWND g_hChannelList = nullptr;
HWND g_hFrameRateCombo = nullptr;
HWND g_hMftCombo = nullptr;
HWND g_hResolutionCombo = nullptr;
HWND g_hSaveButton = nullptr;
HWND g_hRestoreButton = nullptr;
HWND g_hStatusText = nullptr;

CaptureDeviceEntry* SelectedDevice() {
  const LRESULT selection = SendMessageW(g_hDeviceCombo, CB_GETCURSEL, 0, 0);
  if (selection < 0 || static_cast<size_t>(selection) >= g_Devices.size()) return nullptr;
  return &g_Devices[static_cast<size_t>(selection)];
}

void SetStatusText(const wchar_t* chinese, const wchar_t* english) {
  g_StatusTextZh = chinese;
  g_StatusTextEn = english;
  SetWindowTextW(g_hStatusText, g_UiChinese ? g_StatusTextZh.c_str() : g_StatusTextEn.c_str());
}
