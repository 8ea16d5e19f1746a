// Every text Tessel shows, in English and Chinese, and the choice of one by the interface language.
#pragma once

// One text in both languages (static wide strings).
struct UiText {
  const wchar_t* english;
  const wchar_t* chinese;
};

// Sidebar and panel.
extern const UiText kTextRefreshDevices;
extern const UiText kTextLanguageButton;  // names the other language
extern const UiText kTextHeading;
extern const UiText kTextCaptureCard;     // the device label, and each board's name
extern const UiText kTextCurrentInputResolution;
extern const UiText kTextFrameRateMode;
extern const UiText kTextMftCameraInterface;
extern const UiText kTextDefaultResolution;
extern const UiText kTextRestoreDefaults;
extern const UiText kTextSave;

// Items of the three option lists, in list order.
extern const UiText kTextVariableFrameRate;
extern const UiText kTextFixedFrameRate;
extern const UiText kTextMftDisabled;
extern const UiText kTextMftEnabled;
extern const UiText kTextMftUnsupported;  // present only while the board does not offer the interface
extern const UiText kTextFixedResolutionList;
extern const UiText kTextMatchInput;

// A channel line without an input.
extern const UiText kTextNoVideoSignal;

// Status line.
extern const UiText kStatusEnumerationFailed;
extern const UiText kStatusNoBoard;
extern const UiText kStatusResolutionOnly;
extern const UiText kStatusSettingsUnreadable;
extern const UiText kStatusMftNotOffered;
extern const UiText kStatusSaved;
extern const UiText kStatusSaveFailed;  // followed by the Windows error code
extern const UiText kStatusDefaultsSelected;

// The text in the current interface language (g_UiChinese).
const wchar_t* Localized(const UiText& text);
