// The main window's fonts and brushes.
#include "manager/app/window_theme.h"

int g_Dpi = 96;
HFONT g_hNormalFont = nullptr;
HFONT g_hHeadingFont = nullptr;
HBRUSH g_hBackgroundBrush = nullptr;
HBRUSH g_hSidebarBrush = nullptr;
HBRUSH g_hPanelBrush = nullptr;

namespace {

// `pixelHeight` is the character height at 96 DPI; a negative height asks for the character height, not the cell.
HFONT CreateUiFont(int pixelHeight, int weight) {
  return CreateFontW(-ScaleToDpi(pixelHeight), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     L"Microsoft YaHei UI");
}

template <typename Handle>
void DeleteGdiObject(Handle& handle) {
  if (handle) DeleteObject(handle);
  handle = nullptr;
}

}  // namespace

void CreateTheme() {
  g_hBackgroundBrush = CreateSolidBrush(kColourBackground);
  g_hSidebarBrush = CreateSolidBrush(kColourSidebar);
  g_hPanelBrush = CreateSolidBrush(kColourPanel);
  g_hNormalFont = CreateUiFont(16, FW_NORMAL);
  g_hHeadingFont = CreateUiFont(24, FW_MEDIUM);
}

void DeleteTheme() {
  DeleteGdiObject(g_hNormalFont);
  DeleteGdiObject(g_hHeadingFont);
  DeleteGdiObject(g_hBackgroundBrush);
  DeleteGdiObject(g_hSidebarBrush);
  DeleteGdiObject(g_hPanelBrush);
}
