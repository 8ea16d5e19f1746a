// Checks of Tessel's window against its expected layout, texts, states and colours.
#include "tests/manager_gui/window_checks.h"

#include <string>
#include <vector>

#include "tests/manager_gui/check_log.h"
#include "tests/manager_gui/window_reader.h"

namespace {

// Compares a window owned by another process with the expected layout tables, covering frame,
// child controls, list contents, screen colours and keyboard focus. Children are paired with
// kExpectedControls purely by index, so ExpectedChildren returns an empty list when the counts
// differ and the checks that use that list stop early. Positions in the tables are layout units at
// 96 dpi, and Scale converts them to pixels before a comparison or a screen read. The other
// process paints and moves the focus in its own time, so colours and focus are polled with
// WaitUntil rather than read once.
int Scale(int length, int dpi) { return MulDiv(length, dpi, 96); }

// Position and size are scaled separately and then added, so the right edge can differ by a pixel
// from a scaled right edge. At 144 dpi, x 27 and width 27 give 41 + 41 = 82, because MulDiv rounds
// 40.5 up, while scaling 54 directly would give 81.
RECT ScaledRect(const ExpectedControl& control, int dpi) {
  const int left = Scale(control.x, dpi), top = Scale(control.y, dpi);
  return RECT{left, top, left + Scale(control.width, dpi), top + Scale(control.height, dpi)};
}

// Window class names are case-insensitive in Windows, so a difference in case alone is no
// mismatch.
bool SameClass(const std::wstring& actual, const wchar_t* expected) { return _wcsicmp(actual.c_str(), expected) == 0; }

// A kind without a case of its own, such as Label, is expected to be a static control.
const wchar_t* ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::OwnerButton: return L"Button";
    case ControlKind::DropDownList: return L"ComboBox";
    case ControlKind::ListBox: return L"ListBox";
    default: return L"Static";
  }
}

// Returns the children when there are exactly as many as expected; else reports and returns none.
std::vector<ControlInfo> ExpectedChildren(HWND window) {
  std::vector<ControlInfo> children = ReadChildren(window);
  PROBE_CHECK_EQ(L"number of child controls", static_cast<int>(children.size()),
                 static_cast<int>(kExpectedControls.size()));
  // Callers index the result with layout constants such as kSaveButton, which is valid only when
  // the counts match; the empty list is their signal to stop.
  if (children.size() != kExpectedControls.size()) children.clear();
  return children;
}

// Reads the children afresh on each call, repeating the count check; returns nullptr when the
// count is wrong.
HWND ChildAt(HWND window, int index) {
  std::vector<ControlInfo> children = ExpectedChildren(window);
  return children.empty() ? nullptr : children[static_cast<size_t>(index)].window;
}

// Yields the same type that ComboItems returns, so one comparison covers the texts, their number
// and their order.
std::vector<std::wstring> TextsIn(const std::vector<ExpectedText>& texts, Language language) {
  std::vector<std::wstring> result;
  for (const ExpectedText& text : texts) result.push_back(text.In(language));
  return result;
}

void CheckControlStyle(const ExpectedControl& expected, const ControlInfo& actual) {
  const std::wstring name = expected.name;
  PROBE_CHECK(actual.visible, name + L" is not visible");
  switch (expected.kind) {
    case ControlKind::OwnerButton:
      // The button type is a number in the low bits, not a set of flags: BS_OWNERDRAW (0xB) shares
      // bits with other types, so the masked value must be compared as a whole.
      PROBE_CHECK_EQ(name + L" button type", static_cast<int>(actual.style & BS_TYPEMASK), BS_OWNERDRAW);
      PROBE_CHECK(actual.style & WS_TABSTOP, name + L" is no tab stop");
      break;
    case ControlKind::DropDownList:
      // The combo type fills the two low bits: 1 is simple, 2 is drop-down and 3 is drop-down
      // list. Testing a single bit would accept one of the other types as well.
      PROBE_CHECK_EQ(name + L" combo type", static_cast<int>(actual.style & 3), CBS_DROPDOWNLIST);
      PROBE_CHECK(actual.style & WS_TABSTOP, name + L" is no tab stop");
      break;
    case ControlKind::ListBox:
      PROBE_CHECK(actual.style & WS_BORDER, name + L" has no border");
      PROBE_CHECK(actual.style & WS_TABSTOP, name + L" is no tab stop");
      break;
    default:
      break;
  }
}

void CheckControlRect(const ExpectedControl& expected, const ControlInfo& actual, int dpi) {
  const RECT wanted = ScaledRect(expected, dpi);
  const std::wstring name = expected.name;
  // Buttons and labels keep the size they are given, so their whole rectangle must match. The
  // other kinds may adjust their own height, so only left, top and width are compared exactly for
  // them.
  if (expected.kind == ControlKind::OwnerButton || expected.kind == ControlKind::Label) {
    PROBE_CHECK_EQ(name + L" rectangle", actual.rect, wanted);
    return;
  }
  PROBE_CHECK_EQ(name + L" left", actual.rect.left, wanted.left);
  PROBE_CHECK_EQ(name + L" top", actual.rect.top, wanted.top);
  PROBE_CHECK_EQ(name + L" width", actual.rect.right - actual.rect.left, wanted.right - wanted.left);
  if (expected.kind == ControlKind::ListBox) {
    // A list box trims its height to whole items: at most one item shorter than asked.
    const int height = actual.rect.bottom - actual.rect.top;
    // The item height is asked of the running control because it sets the tolerance. With a wanted
    // height of 100 and items of 15, heights from 86 to 100 pass and 85 fails, since a whole
    // further item would have fitted.
    const int itemHeight = static_cast<int>(SendMessageW(actual.window, LB_GETITEMHEIGHT, 0, 0));
    PROBE_CHECK(height <= wanted.bottom - wanted.top && height > wanted.bottom - wanted.top - itemHeight,
                name + L" height " + ToText(height) + L" is not " + ToText(wanted.bottom - wanted.top) +
                    L" trimmed to whole items of " + ToText(itemHeight));
  }
  // A closed drop-down list is as high as its font needs; the height it was given includes its list, which the
  // drop-down geometry of Wine's combo box does not report the way Windows does, so it is left unchecked.
}

// Waits a little for the colour: the window may still be painting what the probe just changed.
void CheckColourAt(HWND window, const wchar_t* what, int x, int y, int dpi, COLORREF expected) {
  COLORREF actual = CLR_INVALID;
  // The lambda stores each reading in `actual`, so after a timeout the message below names the
  // last colour read. The position is scaled here, while the message prints it in layout units, as
  // the caller wrote it.
  WaitUntil([&] { return (actual = ScreenPixel(window, Scale(x, dpi), Scale(y, dpi))) == expected; }, 5000);
  PROBE_CHECK(actual == expected, std::wstring(what) + L" at (" + std::to_wstring(x) + L", " + std::to_wstring(y) +
                                      L"): read " + ToTextRgb(actual) + L", expected " + ToTextRgb(expected));
}

// Whether any pixel on the line where the focus rectangle of the button at `control` lies differs from `face`.
bool ShowsFocusRectangle(HWND window, const ExpectedControl& control, int dpi, COLORREF face) {
  const RECT button = ScaledRect(control, dpi);
  // The strip is one pixel high, 3 units below the button's top edge, and leaves out 10 units at
  // either end. Any colour other than `face` counts as the focus rectangle, so the strip must stay
  // clear of the button's text and border.
  const int y = button.top + Scale(3, dpi);
  const RECT line = {button.left + Scale(10, dpi), y, button.right - Scale(10, dpi), y + 1};
  for (COLORREF colour : ScreenPixels(window, line))
    if (colour != face) return true;
  return false;
}

// Text drawn in `colour` shows in the control's rectangle: some pixel of a glyph's stem has exactly that colour.
void CheckTextColour(HWND window, int index, int dpi, COLORREF colour) {
  const ExpectedControl& control = kExpectedControls[static_cast<size_t>(index)];
  bool found = false;
  WaitUntil(
      [&] {
        // The rectangle is captured again on every poll, and the match is exact, so the blended
        // pixels at a glyph's smoothed edges do not count.
        for (COLORREF pixel : ScreenPixels(window, ScaledRect(control, dpi)))
          if (pixel == colour) return found = true;
        return false;
      },
      5000);
  PROBE_CHECK(found, std::wstring(control.name) + L" shows no text in " + ToTextRgb(colour));
}

// GetFocus reports only the calling thread's focus, so the focus of the other process is read
// through its GUI thread's info. cbSize must be set before the call, or it fails; `info` starts
// zeroed, so a failure reads as no focus.
HWND FocusOf(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  return info.hwndFocus;
}

// SendInput feeds the system's input, which goes to the foreground window and not to a chosen
// handle, so the tested window must be in front first. Press and release go in one call, so no
// other input comes between them and Tab is not left held down.
void PressTab() {
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = VK_TAB;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
}

}  // namespace

void CheckWindowFrame(HWND window, int dpi) {
  PROBE_CHECK_EQ(L"window class", ClassName(window), std::wstring(kExpectedClass));
  PROBE_CHECK_EQ(L"window title", WindowText(window), std::wstring(kExpectedTitle));
  // A client rectangle starts at (0, 0), so its right and bottom are the width and the height.
  const RECT client = ClientRect(window);
  PROBE_CHECK_EQ(L"client width", client.right, Scale(kExpectedClientWidth, dpi));
  PROBE_CHECK_EQ(L"client height", client.bottom, Scale(kExpectedClientHeight, dpi));
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  PROBE_CHECK(!(style & (WS_THICKFRAME | WS_MAXIMIZEBOX)), L"the window can be resized or maximised");
  // WS_CAPTION is itself two bits, WS_BORDER and WS_DLGFRAME, so the masked style is compared with
  // the full set; a mere non-zero test would pass with a border alone.
  PROBE_CHECK((style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX)) == (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
              L"the window lacks its caption, system menu or minimise box");
}

void CheckControls(HWND window, int dpi, Language language) {
  const std::vector<ControlInfo> children = ExpectedChildren(window);
  if (children.empty()) return;
  // Index i means the same control in both lists, because ReadChildren returns creation order and
  // the counts are known to agree.
  for (size_t i = 0; i < children.size(); ++i) {
    const ExpectedControl& expected = kExpectedControls[i];
    const ControlInfo& actual = children[i];
    const std::wstring name = expected.name;
    PROBE_CHECK(SameClass(actual.className, ClassOf(expected.kind)),
                name + L": class " + ToText(actual.className) + L", expected " + ToText(ClassOf(expected.kind)));
    PROBE_CHECK_EQ(name + L" id", actual.id, expected.id);
    CheckControlStyle(expected, actual);
    CheckControlRect(expected, actual, dpi);
    PROBE_CHECK_EQ(name + L" text", actual.text, std::wstring(expected.text.In(language)));
  }
}

void CheckOptionLists(HWND window, Language language, int frameRate, int mft, int resolution) {
  const std::vector<ControlInfo> children = ExpectedChildren(window);
  if (children.empty()) return;
  const struct {
    int index;
    const std::vector<ExpectedText>& items;
    int selection;
  } lists[] = {{kFrameRateCombo, kFrameRateItems, frameRate},
               {kMftCombo, kMftItems, mft},
               {kResolutionCombo, kResolutionItems, resolution}};
  for (const auto& list : lists) {
    HWND combo = children[static_cast<size_t>(list.index)].window;
    const std::wstring name = kExpectedControls[static_cast<size_t>(list.index)].name;
    PROBE_CHECK_EQ(name + L" items", ComboItems(combo), TextsIn(list.items, language));
    // CB_GETCURSEL answers CB_ERR, which is -1, when nothing is selected, so an expected -1
    // compares directly.
    PROBE_CHECK_EQ(name + L" selection", ComboSelection(combo), list.selection);
  }
}

void CheckNoBoardState(HWND window, Language language) {
  const std::vector<ControlInfo> children = ExpectedChildren(window);
  if (children.empty()) return;
  PROBE_CHECK_EQ(L"device list items", ComboItems(children[kDeviceCombo].window), std::vector<std::wstring>{});
  PROBE_CHECK_EQ(L"channel list items", ListItems(children[kChannelList].window), std::vector<std::wstring>{});
  // Without a board the option lists still hold all their items; only their selection is missing.
  CheckOptionLists(window, language, -1, -1, -1);
  for (int index : {kFrameRateCombo, kMftCombo, kResolutionCombo, kRestoreButton, kSaveButton})
    PROBE_CHECK(!children[static_cast<size_t>(index)].enabled,
                std::wstring(kExpectedControls[static_cast<size_t>(index)].name) + L" is enabled without a board");
  for (int index : {kRefreshButton, kLanguageButton})
    PROBE_CHECK(children[static_cast<size_t>(index)].enabled,
                std::wstring(kExpectedControls[static_cast<size_t>(index)].name) + L" is disabled");
  PROBE_CHECK_EQ(L"status line", children[kStatusLine].text,
                 std::wstring(kExpectedControls[kStatusLine].text.In(language)));
}

void CheckColours(HWND window, int dpi) {
  // Each point is in layout units, so at 144 dpi (90, 300) is read at pixel (135, 450). It must
  // fall on bare surface, as a glyph or border there would fail the exact comparison, and no other
  // window may cover it.
  CheckColourAt(window, L"sidebar", 90, 300, dpi, kSidebarColour);
  CheckColourAt(window, L"background right of the panel", 760, 300, dpi, kBackgroundColour);
  CheckColourAt(window, L"background left of the status line", 190, 500, dpi, kBackgroundColour);
  CheckColourAt(window, L"channel list", 220, 270, dpi, kPanelColour);
  CheckColourAt(window, L"Refresh button face", 27, 119, dpi, kPanelColour);
  CheckColourAt(window, L"Restore Defaults face (disabled)", 479, 433, dpi, kDisabledFaceColour);
  CheckColourAt(window, L"Save face (disabled)", 651, 433, dpi, kDisabledFaceColour);
  CheckTextColour(window, kHeading, dpi, kTextColour);
  CheckTextColour(window, kLanguageButton, dpi, kTextColour);
  // Save's text is expected in its disabled colour, so this check belongs before the buttons
  // become enabled.
  CheckTextColour(window, kSaveButton, dpi, kDisabledTextColour);
  CheckTextColour(window, kStatusLine, dpi, kStatusTextColour);
}

void CheckEnabledButtonFaces(HWND window, int dpi) {
  // These are the same two points that CheckColours reads for the disabled faces. The polling
  // gives the window time to repaint after the buttons change state.
  CheckColourAt(window, L"Save face (enabled, not pressed)", 651, 433, dpi, kAccentColour);
  CheckColourAt(window, L"Restore Defaults face (enabled)", 479, 433, dpi, kPanelColour);
  CheckTextColour(window, kSaveButton, dpi, kTextColour);
}

void CheckTabOrder(HWND window, int dpi) {
  // Windows may refuse or delay this request, so the result is confirmed before any key is sent;
  // otherwise the presses would go to another window.
  SetForegroundWindow(window);
  PROBE_CHECK(WaitUntil([&] { return GetForegroundWindow() == window; }, 10000), L"Tessel did not come to the front");
  HWND refresh = ChildAt(window, kRefreshButton);
  if (!refresh) return;
  // Wherever the focus starts, a few presses bring it to Refresh.
  for (int press = 0; press < 8 && FocusOf(window) != refresh; ++press) {
    PressTab();
    WaitUntil([&] { return FocusOf(window) == refresh; }, 1000);
  }
  PROBE_CHECK(FocusOf(window) == refresh, L"Tab never reached the Refresh button");
  const ExpectedControl& refreshLayout = kExpectedControls[kRefreshButton];
  PROBE_CHECK(WaitUntil([&] { return ShowsFocusRectangle(window, refreshLayout, dpi, kPanelColour); }, 5000),
              L"the focused Refresh button shows no focus rectangle");

  // Without a board the option lists, Restore Defaults and Save are disabled and skipped.
  const int order[] = {kLanguageButton, kDeviceCombo, kChannelList, kRefreshButton};
  for (int index : order) {
    HWND expected = ChildAt(window, index);
    PressTab();
    const bool reached = WaitUntil([&] { return FocusOf(window) == expected; }, 5000);
    PROBE_CHECK(reached, L"Tab did not move the focus to the " +
                             std::wstring(kExpectedControls[static_cast<size_t>(index)].name));
    // After a miss the focus is at an unknown place, and every later step would fail for the same
    // cause.
    if (!reached) return;
    // The first step is the one that takes the focus away from Refresh, so its rectangle must
    // vanish here.
    if (index == kLanguageButton)
      PROBE_CHECK(WaitUntil([&] { return !ShowsFocusRectangle(window, refreshLayout, dpi, kPanelColour); }, 5000),
                  L"the Refresh button keeps its focus rectangle after losing the focus");
  }
}
