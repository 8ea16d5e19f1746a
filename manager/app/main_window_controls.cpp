// Creation of the main window's controls at their 96-DPI layout positions.
#include "manager/app/main_window_controls.h"

#include "manager/app/tessel_ids.h"
#include "manager/app/window_theme.h"
#include "manager/core/tessel_state.h"
#include "manager/core/ui_texts.h"

// Creates the child controls and keeps their handles in globals, some defined here and some in the
// core state. Each control goes through CreateChildControl, which scales the 96-DPI layout, so the
// DPI and the fonts must be set before CreateMainControls runs. The order of the calls is the tab
// order. Many captions start empty and are filled in once the language is applied.
HWND g_hRefreshButton = nullptr;
HWND g_hLanguageButton = nullptr;
HWND g_hHeading = nullptr;
HWND g_hDeviceLabel = nullptr;
HWND g_hChannelLabel = nullptr;
HWND g_hFrameRateLabel = nullptr;
HWND g_hMftLabel = nullptr;
HWND g_hResolutionLabel = nullptr;

namespace {

// BS_OWNERDRAW makes Windows send the parent WM_DRAWITEM, which DrawOwnerButton answers;
// WS_TABSTOP lets the message loop's IsDialogMessageW reach the button with Tab.
constexpr DWORD kOwnerDrawnButton = BS_OWNERDRAW | WS_TABSTOP;
constexpr DWORD kDropDownList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// Left edges of an option row's label and list (96 DPI).
constexpr int kOptionLabelX = 204;
constexpr int kOptionListX = 366;

}  // namespace

HWND CreateChildControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int x, int y,
                        int width, int height, int id) {
  // For a child window the menu argument carries the control id, which comes back in WM_COMMAND.
  HWND control = CreateWindowExW(0, className, text, style | WS_CHILD | WS_VISIBLE, ScaleToDpi(x), ScaleToDpi(y),
                                 ScaleToDpi(width), ScaleToDpi(height), parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
  // The control only borrows the font, which must outlive its use. On failure this is skipped and
  // the caller gets null.
  if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_hNormalFont), FALSE);
  return control;
}

HWND CreateOptionRow(HWND parent, HWND* label, int y) {
  // The label runs up to its list (162 pixels wide rather than 155, which left a gap): "MFT Camera Interface" needs
  // about 159 pixels in the normal font, and in less it wraps onto a second line that the one-line label cuts off.
  *label = CreateChildControl(parent, L"STATIC", L"", 0, kOptionLabelX, y + 3, kOptionListX - kOptionLabelX, 26, 0);
  // A drop-down list's height includes its opened part, so 145 is not the height of the closed
  // box.
  return CreateChildControl(parent, L"COMBOBOX", L"", kDropDownList, kOptionListX, y, 378, 145, 0);
}

void RefillOptionCombo(HWND combo, const wchar_t* item1, const wchar_t* item2, const wchar_t* item3) {
  // The index is read first because CB_RESETCONTENT also clears the selection. Only the position
  // is kept, so callers must pass the items in the same order: index 1 becomes `item2` again. With
  // no selection the index is -1, which selects nothing afterwards.
  const LRESULT selection = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (const wchar_t* item : {item1, item2, item3})
    if (item) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

void CreateMainControls(HWND parent) {
  HWND productLabel = CreateChildControl(parent, L"STATIC", L"VYX", 0, 20, 27, 147, 36, 0);
  // Replaces the normal font that CreateChildControl has just set.
  SendMessageW(productLabel, WM_SETFONT, reinterpret_cast<WPARAM>(g_hHeadingFont), FALSE);
  CreateChildControl(parent, L"STATIC", L"Calvane", 0, 16, 72, 162, 25, 0);
  g_hRefreshButton = CreateChildControl(parent, L"BUTTON", L"", kOwnerDrawnButton, 20, 112, 136, 36, IDC_REFRESH);
  g_hLanguageButton = CreateChildControl(parent, L"BUTTON", L"", kOwnerDrawnButton, 20, 160, 136, 36, IDC_LANGUAGE);

  g_hHeading = CreateChildControl(parent, L"STATIC", L"", 0, 204, 24, 420, 36, 0);
  SendMessageW(g_hHeading, WM_SETFONT, reinterpret_cast<WPARAM>(g_hHeadingFont), FALSE);
  g_hDeviceLabel = CreateChildControl(parent, L"STATIC", L"", 0, 204, 76, 180, 26, 0);
  g_hDeviceCombo = CreateChildControl(parent, L"COMBOBOX", L"", kDropDownList, 204, 105, 540, 190, IDC_DEVICE_COMBO);
  g_hChannelLabel = CreateChildControl(parent, L"STATIC", L"", 0, 204, 152, 280, 26, 0);
  g_hChannelList =
      CreateChildControl(parent, L"LISTBOX", L"", WS_BORDER | WS_VSCROLL | WS_TABSTOP, 204, 181, 540, 115, 0);

  // Rows are 34 units apart, and their lists end at 366 + 378 = 744, like the device list at 204 +
  // 540.
  g_hFrameRateCombo = CreateOptionRow(parent, &g_hFrameRateLabel, 312);
  g_hMftCombo = CreateOptionRow(parent, &g_hMftLabel, 346);
  g_hResolutionCombo = CreateOptionRow(parent, &g_hResolutionLabel, 380);

  // Ends at 472 + 160 = 632, 12 units before Save, which itself ends at 744.
  g_hRestoreButton = CreateChildControl(parent, L"BUTTON", Localized(kTextRestoreDefaults), kOwnerDrawnButton, 472,
                                        426, 160, 36, IDC_RESTORE_DEFAULTS);
  g_hSaveButton = CreateChildControl(parent, L"BUTTON", Localized(kTextSave), kOwnerDrawnButton, 644, 426, 100, 36,
                                     IDC_SAVE);
  // Shows the status already held in the core state, in the current language.
  const std::wstring& status = g_UiChinese ? g_StatusTextZh : g_StatusTextEn;
  g_hStatusText = CreateChildControl(parent, L"STATIC", status.c_str(), 0, 204, 480, 540, 52, 0);
}
