// Tessel's entry point: interface language and DPI, the window, and the message loop.
#include <windows.h>

#include "manager/app/main_window.h"
#include "manager/app/tessel_ids.h"
#include "manager/app/window_theme.h"
#include "manager/core/tessel_state.h"

namespace {

// LOGPIXELSX of the screen; 96 when no screen context can be had.
int MeasureScreenDpi() {
  HDC screen = GetDC(nullptr);
  if (!screen) return 96;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  // The primary language is the low 10 bits of a language id.
  g_UiChinese = (GetUserDefaultUILanguage() & 0x3FF) == LANG_CHINESE;
  g_Dpi = MeasureScreenDpi();

  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = MainWndProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP_ICON));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kMainWindowClass;
  if (!RegisterClassExW(&windowClass)) return 1;

  RECT frame = {0, 0, ScaleToDpi(kClientWidth), ScaleToDpi(kClientHeight)};
  AdjustWindowRectEx(&frame, kMainWindowStyle, FALSE, 0);
  HWND window = CreateWindowExW(0, kMainWindowClass, kMainWindowTitle, kMainWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                                nullptr);
  if (!window) return 1;
  ShowWindow(window, showCommand);
  UpdateWindow(window);

  MSG message;
  BOOL result;
  while ((result = GetMessageW(&message, nullptr, 0, 0)) > 0) {
    // Tab and the arrow keys move the focus between the controls.
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return result < 0 ? 1 : static_cast<int>(message.wParam);
}
