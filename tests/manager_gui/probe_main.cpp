// tessel_gui_probe: drives and reads a running Tessel window from outside, one step per run, for the Wine GUI test.
//   check <en|zh> <dpi>            the window in its no-board state, in that language, at that DPI, with its colours;
//                                  every text fits its control
//   switch-language <en|zh> <dpi>  clicks the language button and checks every text in the language switched to,
//                                  and that it fits its control
//   refresh <en|zh> <dpi>          enables Save and Restore Defaults (checking their faces), clicks Refresh and
//                                  checks that the no-board state is shown again
//   tab-order <dpi>                Tab moves the focus through the enabled controls; the focus rectangle shows
//   resources <Tessel.exe>         manifest, version block and icon
//   geometry                       prints the client area on the screen as WxH+X+Y
//   close                          closes the window and waits for it to go
// Exit code 0 when every check held.
#include <windows.h>

#include <cstdio>
#include <string>

#include "manager/app/tessel_ids.h"
#include "tests/manager_gui/check_log.h"
#include "tests/manager_gui/expected_window.h"
#include "tests/manager_gui/resource_checks.h"
#include "tests/manager_gui/text_fit_checks.h"
#include "tests/manager_gui/window_checks.h"
#include "tests/manager_gui/window_reader.h"

namespace {

// Generous: Wine's first start of a program in a fresh prefix is slow on a busy machine.
constexpr DWORD kDeadlineMs = 60000;

HWND ChildWithId(HWND window, int id) { return GetDlgItem(window, id); }

HWND StatusLine(HWND window) {
  std::vector<ControlInfo> children = ReadChildren(window);
  return children.size() == kExpectedControls.size() ? children[kStatusLine].window : nullptr;
}

// Tessel's window once its first discovery has run (it posts Refresh to itself after creation).
HWND DiscoveredWindow() {
  HWND window = WaitForWindow(kExpectedClass, kDeadlineMs);
  PROBE_CHECK(window != nullptr, L"no window of class VyxTessel appeared");
  if (!window) return nullptr;
  const bool discovered = WaitUntil(
      [&] {
        HWND status = StatusLine(window);
        return status && GetWindowTextLengthW(status) > 0;
      },
      kDeadlineMs);
  PROBE_CHECK(discovered, L"the status line stayed empty: discovery did not run");
  return window;
}

Language LanguageArgument(const wchar_t* text) {
  return std::wstring(text) == L"zh" ? Language::Chinese : Language::English;
}

// The prefix must stand an installed font in for the one Tessel asks for, or the screenshots show a fallback face.
void CheckFontReplacement() {
  HFONT font = CreateExpectedFont(ExpectedFont::Normal, 96);
  HDC screen = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(screen, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(screen, LF_FACESIZE, face);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  DeleteObject(font);
  PROBE_CHECK_EQ(L"face chosen for Microsoft YaHei UI", std::wstring(face), std::wstring(L"Microsoft YaHei UI"));
}

void Check(Language language, int dpi) {
  CheckFontReplacement();
  HWND window = DiscoveredWindow();
  if (!window) return;
  CheckWindowFrame(window, dpi);
  CheckControls(window, dpi, language);
  CheckTextsFit(window, dpi, language);
  CheckNoBoardState(window, language);
  CheckColours(window, dpi);
}

// Selections made before the switch must survive it; without a board the lists are disabled but can still be set.
void SwitchLanguage(Language to, int dpi) {
  HWND window = DiscoveredWindow();
  if (!window) return;
  std::vector<ControlInfo> children = ReadChildren(window);
  if (children.size() != kExpectedControls.size()) {
    CheckControls(window, dpi, to);
    return;
  }
  SendMessageW(children[kFrameRateCombo].window, CB_SETCURSEL, 1, 0);
  SendMessageW(children[kMftCombo].window, CB_SETCURSEL, 0, 0);
  SendMessageW(children[kResolutionCombo].window, CB_SETCURSEL, 1, 0);
  SendMessageW(ChildWithId(window, IDC_LANGUAGE), BM_CLICK, 0, 0);
  CheckWindowFrame(window, dpi);
  CheckControls(window, dpi, to);
  CheckTextsFit(window, dpi, to);
  CheckOptionLists(window, to, 1, 0, 1);
}

// Refresh must rebuild the no-board state in the current language: the probe first disturbs what it rebuilds.
void Refresh(Language language, int dpi) {
  HWND window = DiscoveredWindow();
  if (!window) return;
  std::vector<ControlInfo> children = ReadChildren(window);
  if (children.size() != kExpectedControls.size()) {
    CheckNoBoardState(window, language);
    return;
  }
  SetWindowTextW(children[kStatusLine].window, L"(before Refresh)");
  for (int index : {kFrameRateCombo, kMftCombo, kResolutionCombo}) {
    SendMessageW(children[static_cast<size_t>(index)].window, CB_SETCURSEL, 0, 0);
    EnableWindow(children[static_cast<size_t>(index)].window, TRUE);
  }
  EnableWindow(children[kSaveButton].window, TRUE);
  EnableWindow(children[kRestoreButton].window, TRUE);
  CheckEnabledButtonFaces(window, dpi);
  SendMessageW(ChildWithId(window, IDC_REFRESH), BM_CLICK, 0, 0);
  CheckNoBoardState(window, language);
}

void PrintGeometry() {
  HWND window = WaitForWindow(kExpectedClass, kDeadlineMs);
  PROBE_CHECK(window != nullptr, L"no window of class VyxTessel appeared");
  if (!window) return;
  // Whatever the last step changed is painted before the screenshot is taken.
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT client = ClientRect(window);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  printf("%ldx%ld+%ld+%ld\n", client.right, client.bottom, origin.x, origin.y);
}

void Close() {
  HWND window = FindWindowW(kExpectedClass, nullptr);
  if (!window) return;
  PostMessageW(window, WM_CLOSE, 0, 0);
  PROBE_CHECK(WaitUntil([&] { return !IsWindow(window); }, kDeadlineMs), L"the window did not close");
}

int Usage() {
  fputs("usage: tessel_gui_probe check|switch-language|refresh <en|zh> <dpi> | tab-order <dpi> | resources <exe> | "
        "geometry | close\n",
        stderr);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Coordinates are read in physical pixels, as Tessel (system DPI aware) lays them out.
  SetProcessDPIAware();
  if (argc < 2) return Usage();
  const std::wstring command = argv[1];
  if ((command == L"check" || command == L"switch-language" || command == L"refresh") && argc == 4) {
    const Language language = LanguageArgument(argv[2]);
    const int dpi = _wtoi(argv[3]);
    if (command == L"check") Check(language, dpi);
    if (command == L"switch-language") SwitchLanguage(language, dpi);
    if (command == L"refresh") Refresh(language, dpi);
  } else if (command == L"tab-order" && argc == 3) {
    HWND window = DiscoveredWindow();
    if (window) CheckTabOrder(window, _wtoi(argv[2]));
  } else if (command == L"resources" && argc == 3) {
    CheckResources(argv[2]);
  } else if (command == L"geometry" && argc == 2) {
    PrintGeometry();
  } else if (command == L"close" && argc == 2) {
    Close();
  } else {
    return Usage();
  }
  if (FailureCount() == 0 && command != L"geometry") Note(L"ok: " + command);
  return FailureCount() == 0 ? 0 : 1;
}
