// Tessel's one window: its class, title, size and window procedure.
#pragma once

#include <windows.h>

constexpr wchar_t kMainWindowClass[] = L"VyxTessel";
constexpr wchar_t kMainWindowTitle[] = L"VYX  |  Calvane";  // the same in both languages
constexpr DWORD kMainWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;  // fixed size, no maximise
constexpr int kClientWidth = 768;   // at 96 DPI
constexpr int kClientHeight = 540;  // at 96 DPI

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
