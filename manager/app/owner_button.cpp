// Painting of the main window's owner-drawn buttons.
#include "manager/app/owner_button.h"

#include "manager/app/tessel_ids.h"
#include "manager/app/window_theme.h"

namespace {

// Paints a button from the state Windows passes in, keeping nothing between calls. FaceColour
// tests the disabled state first, so a disabled Save button loses its accent.
COLORREF FaceColour(const DRAWITEMSTRUCT& item) {
  if (item.itemState & ODS_DISABLED) return kColourDisabledFace;
  if (item.CtlID == IDC_SAVE || (item.itemState & ODS_SELECTED)) return kColourAccent;
  return kColourPanel;
}

}  // namespace

void DrawOwnerButton(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT rect = item.rcItem;

  HBRUSH face = CreateSolidBrush(FaceColour(item));
  FillRect(dc, &rect, face);
  // A brush is made for each paint, so it must be freed here or GDI handles would run out.
  DeleteObject(face);

  wchar_t text[64] = {};  // at most 63 characters and the terminator
  GetWindowTextW(item.hwndItem, text, static_cast<int>(sizeof(text) / sizeof(text[0])));
  HGDIOBJ previousFont = SelectObject(dc, g_hNormalFont);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, (item.itemState & ODS_DISABLED) ? kColourDisabledText : kColourText);
  DrawTextW(dc, text, -1, &rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  // Puts back the font the device context came with.
  SelectObject(dc, previousFont);

  if (item.itemState & ODS_FOCUS) {
    const int inset = ScaleToDpi(3);
    // At 96 DPI a 100 x 36 button gets a 94 x 30 focus rectangle.
    InflateRect(&rect, -inset, -inset);
    DrawFocusRect(dc, &rect);
  }
}
