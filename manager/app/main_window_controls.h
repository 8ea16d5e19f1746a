// The main window's child controls: their creation at the layout's 96-DPI positions, and the handles the window
// keeps beside those the core fills (tessel_state.h).
#pragma once

#include <windows.h>

extern HWND g_hRefreshButton;
extern HWND g_hLanguageButton;
extern HWND g_hHeading;
extern HWND g_hDeviceLabel;
extern HWND g_hChannelLabel;
extern HWND g_hFrameRateLabel;
extern HWND g_hMftLabel;
extern HWND g_hResolutionLabel;

// Creates a visible child control with the normal font; x, y, width and height are at 96 DPI.
HWND CreateChildControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int x, int y,
                        int width, int height, int id);

// One option row at `y` (96 DPI): a label, returned through `label`, and a drop-down list, returned.
HWND CreateOptionRow(HWND parent, HWND* label, int y);

// Replaces a list's items (`item3` may be nullptr) and keeps its selection.
void RefillOptionCombo(HWND combo, const wchar_t* item1, const wchar_t* item2, const wchar_t* item3);

// Creates every control of the window, in tab order. Texts that follow the language are set by ApplyUiLanguage.
void CreateMainControls(HWND parent);
