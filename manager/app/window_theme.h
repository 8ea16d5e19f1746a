// The main window's look: screen DPI, colours, the two fonts and the three brushes.
#pragma once

#include <windows.h>

extern int g_Dpi;  // the screen's DPI, measured once at start; 96 until then

// A length given at 96 DPI, in pixels at the screen's DPI.
inline int ScaleToDpi(int length) { return MulDiv(length, g_Dpi, 96); }

// Width of the sidebar strip at 96 DPI; controls whose left edge lies left of it take the sidebar colour.
constexpr int kSidebarWidth = 180;

constexpr COLORREF kColourBackground = RGB(12, 31, 51);    // right of the sidebar
constexpr COLORREF kColourSidebar = RGB(8, 24, 40);
constexpr COLORREF kColourPanel = RGB(17, 44, 73);         // channel list background, normal button face
constexpr COLORREF kColourText = RGB(225, 235, 249);
constexpr COLORREF kColourStatusText = RGB(0, 204, 174);
constexpr COLORREF kColourAccent = RGB(44, 129, 239);      // Save button face, any button while pressed
constexpr COLORREF kColourDisabledFace = RGB(25, 48, 70);
constexpr COLORREF kColourDisabledText = RGB(133, 169, 201);

extern HFONT g_hNormalFont;
extern HFONT g_hHeadingFont;
extern HBRUSH g_hBackgroundBrush;
extern HBRUSH g_hSidebarBrush;
extern HBRUSH g_hPanelBrush;

// Creates the fonts (scaled to g_Dpi) and the brushes; DeleteTheme releases them.
void CreateTheme();
void DeleteTheme();
