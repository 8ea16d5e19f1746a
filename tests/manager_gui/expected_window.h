// What Tessel's window must show, written out independently of Tessel's own tables: the controls in creation order
// with their 96-DPI rectangles, and every text in English and Chinese.
#pragma once

#include <windows.h>

#include <vector>

enum class Language { English, Chinese };

// A text in both languages.
struct ExpectedText {
  const wchar_t* english;
  const wchar_t* chinese;
  const wchar_t* In(Language language) const { return language == Language::Chinese ? chinese : english; }
};

enum class ControlKind { Label, OwnerButton, DropDownList, ListBox };

// The layout's two fonts: "Microsoft YaHei UI", 16 pixels high (normal) or 24 pixels high (heading) at 96 DPI.
enum class ExpectedFont { Normal, Heading };

struct ExpectedControl {
  const wchar_t* name;  // for reports
  ControlKind kind;
  int x, y, width, height;  // at 96 DPI; for a drop-down list, the height with its list dropped down
  int id;
  ExpectedText text;        // empty for lists
  ExpectedFont font = ExpectedFont::Normal;
};

extern const std::vector<ExpectedControl> kExpectedControls;  // in creation order

// Indexes into kExpectedControls of the controls the checks single out.
enum ControlIndex {
  kRefreshButton = 2,
  kLanguageButton = 3,
  kHeading = 4,
  kDeviceCombo = 6,
  kChannelList = 8,
  kFrameRateCombo = 10,
  kMftCombo = 12,
  kResolutionCombo = 14,
  kRestoreButton = 15,
  kSaveButton = 16,
  kStatusLine = 17,
};

extern const wchar_t kExpectedClass[];
extern const wchar_t kExpectedTitle[];
constexpr int kExpectedClientWidth = 768;   // at 96 DPI
constexpr int kExpectedClientHeight = 540;  // at 96 DPI
constexpr int kExpectedSidebarWidth = 180;  // at 96 DPI; controls left of it lie on the sidebar colour

// Items of the three option lists (the MFT list has no third item while no board is selected).
extern const std::vector<ExpectedText> kFrameRateItems;
extern const std::vector<ExpectedText> kMftItems;
extern const std::vector<ExpectedText> kResolutionItems;

// Every message the status line can show; the failed save with the code of a refused write (access denied).
extern const std::vector<ExpectedText> kStatusMessages;

// Colours of the dark theme.
constexpr COLORREF kSidebarColour = RGB(8, 24, 40);
constexpr COLORREF kBackgroundColour = RGB(12, 31, 51);
constexpr COLORREF kPanelColour = RGB(17, 44, 73);
constexpr COLORREF kAccentColour = RGB(44, 129, 239);
constexpr COLORREF kDisabledFaceColour = RGB(25, 48, 70);
constexpr COLORREF kTextColour = RGB(225, 235, 249);
constexpr COLORREF kStatusTextColour = RGB(0, 204, 174);
constexpr COLORREF kDisabledTextColour = RGB(133, 169, 201);
