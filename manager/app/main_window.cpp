// Tessel's window procedure: creation, painting of the dark theme, and the commands of its controls.
#include "manager/app/main_window.h"

#include <setupapi.h>

#include "manager/app/main_window_controls.h"
#include "manager/app/owner_button.h"
#include "manager/app/tessel_ids.h"
#include "manager/app/ui_language.h"
#include "manager/app/window_theme.h"
#include "manager/core/device_discovery.h"
#include "manager/core/settings_storage.h"
#include "manager/core/tessel_state.h"

namespace {

// Answers the main window's messages: it builds and colours the controls, passes their commands on
// and cleans up at the end. The theme must exist before the controls, which are given its fonts,
// and the controls before ApplyUiLanguage, which sets their texts. The first device search is
// posted as a refresh command, so it takes the same path as a click on the button.
void OnCreate(HWND window) {
  CreateTheme();
  CreateMainControls(window);
  ApplyUiLanguage();
  // Discovery runs once the window is up.
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_REFRESH, BN_CLICKED), 0);
}

void EraseBackground(HWND window, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, g_hBackgroundBrush);
  // The sidebar is painted over the left strip of the background just filled.
  RECT sidebar = client;
  sidebar.right = ScaleToDpi(kSidebarWidth);
  FillRect(dc, &sidebar, g_hSidebarBrush);
}

// Statics and buttons: transparent text on the colour of the strip their left edge lies in.
LRESULT OnControlColour(HWND window, HDC dc, HWND control) {
  SetTextColor(dc, control == g_hStatusText ? kColourStatusText : kColourText);
  SetBkMode(dc, TRANSPARENT);
  RECT rect;
  GetWindowRect(control, &rect);
  // Two points convert the whole rectangle from screen to client coordinates, which the sidebar's
  // scaled width is measured in.
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
  return reinterpret_cast<LRESULT>(rect.left < ScaleToDpi(kSidebarWidth) ? g_hSidebarBrush : g_hBackgroundBrush);
}

// Controls created with id 0, such as the option lists, match no case, so their notifications do
// nothing here.
void OnCommand(int id, int notification) {
  switch (id) {
    case IDC_DEVICE_COMBO:
      // A drop-down list also notifies when it opens, closes or gains focus; only a changed
      // selection reloads the settings.
      if (notification == CBN_SELCHANGE) LoadDeviceSettings();
      break;
    case IDC_REFRESH:
      RefreshDevices();
      break;
    case IDC_SAVE:
      OnSaveSettings();
      break;
    case IDC_RESTORE_DEFAULTS:
      OnRestoreDefaults();
      break;
    case IDC_LANGUAGE:
      if (notification == BN_CLICKED) {
        g_UiChinese = !g_UiChinese;
        ApplyUiLanguage();
      }
      break;
  }
}

void OnDestroy() {
  if (g_hDevInfo != INVALID_HANDLE_VALUE) {
    SetupDiDestroyDeviceInfoList(g_hDevInfo);
    // The reset marks the list as released, so the handle is not destroyed twice.
    g_hDevInfo = INVALID_HANDLE_VALUE;
  }
  DeleteTheme();
  PostQuitMessage(0);
}

}  // namespace

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate(window);
      return 0;
    case WM_ERASEBKGND:
      EraseBackground(window, reinterpret_cast<HDC>(wParam));
      // Nonzero tells Windows the background is done.
      return 1;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return OnControlColour(window, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CTLCOLORLISTBOX:
      // Other list boxes leave the switch and get the default colours.
      if (reinterpret_cast<HWND>(lParam) != g_hChannelList) break;
      SetTextColor(reinterpret_cast<HDC>(wParam), kColourText);
      // Item text is drawn on this colour, so it has to match the brush returned for the rest of
      // the list.
      SetBkColor(reinterpret_cast<HDC>(wParam), kColourPanel);
      return reinterpret_cast<LRESULT>(g_hPanelBrush);
    case WM_DRAWITEM:
      DrawOwnerButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
