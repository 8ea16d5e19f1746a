// Tessel's controls in the user32 stand-in, for tests of the core.
#include "tests/manager/tessel_window.h"

#include <setupapi.h>

#include "manager/core/tessel_state.h"
#include "manager/core/ui_texts.h"

namespace tessel_test {
namespace {

// The size is zero because the tests ask for contents and states, not for layout. As a child
// window the control goes away together with its parent.
HWND Control(HWND parent, const wchar_t* className, DWORD style) {
  return CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent, nullptr, nullptr,
                         nullptr);
}

// CB_ADDSTRING appends in an unsorted list, so `first` gets index 0 and `second` index 1, the
// numbers the tests pick and compare. No item is selected here; that is left to the core.
HWND OptionList(HWND parent, const UiText& first, const UiText& second) {
  HWND combo = Control(parent, L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(first.english));
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(second.english));
  return combo;
}

}  // namespace

// The frame is created first, in the initializer list, because every control needs it as parent.
// The handles go straight into the core's globals, so only one TesselWindow can be in use at a
// time.
TesselWindow::TesselWindow()
    : frame_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 768, 540, nullptr, nullptr, nullptr, nullptr)) {
  g_hDeviceCombo = Control(frame_, L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
  g_hChannelList = Control(frame_, L"LISTBOX", WS_BORDER | WS_VSCROLL | WS_TABSTOP);
  g_hFrameRateCombo = OptionList(frame_, kTextVariableFrameRate, kTextFixedFrameRate);
  g_hMftCombo = OptionList(frame_, kTextMftDisabled, kTextMftEnabled);
  g_hResolutionCombo = OptionList(frame_, kTextFixedResolutionList, kTextMatchInput);
  g_hRestoreButton = Control(frame_, L"BUTTON", BS_OWNERDRAW | WS_TABSTOP);
  g_hSaveButton = Control(frame_, L"BUTTON", BS_OWNERDRAW | WS_TABSTOP);
  g_hStatusText = Control(frame_, L"STATIC", 0);
}

TesselWindow::~TesselWindow() {
  // Destroys the child controls too, so their handles only need to be set to null below.
  DestroyWindow(frame_);
  // A test that never refreshed, or whose enumeration failed, leaves no set to close.
  if (g_hDevInfo != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(g_hDevInfo);
  g_hDevInfo = INVALID_HANDLE_VALUE;
  // The core's state is global and outlives the window; without this reset the next test would
  // start with the boards, language and status texts of this one.
  g_Devices.clear();
  g_SettingsReadable = false;
  g_UiChinese = false;
  g_StatusTextEn.clear();
  g_StatusTextZh.clear();
  for (HWND* control : {&g_hDeviceCombo, &g_hChannelList, &g_hFrameRateCombo, &g_hMftCombo, &g_hResolutionCombo,
                        &g_hSaveButton, &g_hRestoreButton, &g_hStatusText})
    *control = nullptr;
}

std::vector<std::wstring> ComboItems(HWND combo) {
  std::vector<std::wstring> items;
  const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // The reported length leaves out the terminating null, which CB_GETLBTEXT also writes. It
    // lands on the string's own terminator, so the string needs no extra room.
    std::wstring item(static_cast<size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)), L'\0');
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
    items.push_back(item);
  }
  return items;
}

int ComboSelection(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

std::vector<std::wstring> ListLines(HWND list) {
  std::vector<std::wstring> lines;
  // An error answer is negative, so the loop does not run and the result is empty, as it is for an
  // empty list.
  const auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::wstring line(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)), L'\0');
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
    lines.push_back(line);
  }
  return lines;
}

std::wstring WindowText(HWND window) {
  // GetWindowTextW counts the null in its limit, hence the extra character, which the resize
  // removes again: for "Saved" the buffer is 6 long and the result 5.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// One flag stands for four controls, which Tessel enables and disables together; the MFT list has
// its own, because it stays disabled when the driver lacks the interface.
ShownSettings Shown(int frameRate, int mft, int resolution, bool enabled, bool mftEnabled) {
  return ShownSettings{frameRate, mft, resolution, enabled, mftEnabled, enabled, enabled, enabled};
}

// Reads the controls themselves and not the core's variables, so comparing it with Shown() checks
// what a person would see.
ShownSettings ShownNow() {
  const auto enabled = [](HWND control) { return IsWindowEnabled(control) != FALSE; };
  return ShownSettings{ComboSelection(g_hFrameRateCombo), ComboSelection(g_hMftCombo), ComboSelection(g_hResolutionCombo),
                       enabled(g_hFrameRateCombo),        enabled(g_hMftCombo),        enabled(g_hResolutionCombo),
                       enabled(g_hSaveButton),            enabled(g_hRestoreButton)};
}

// GoogleTest finds this by name in the type's namespace and prints the fields by name when a
// comparison fails, instead of raw bytes.
void PrintTo(const ShownSettings& shown, std::ostream* out) {
  *out << "{frame rate " << shown.frameRate << ", MFT " << shown.mft << ", resolution " << shown.resolution
       << "; enabled: frame rate " << shown.frameRateEnabled << ", MFT " << shown.mftEnabled << ", resolution "
       << shown.resolutionEnabled << ", Save " << shown.saveEnabled << ", Restore " << shown.restoreEnabled << "}";
}

// CB_SETCURSEL does not notify the parent window. After picking a board, a test therefore calls
// LoadDeviceSettings itself.
void Pick(HWND combo, int item) { SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(item), 0); }

}  // namespace tessel_test
