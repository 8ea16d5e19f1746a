// Every language-dependent text of the main window, set from the current interface language.
#include "manager/app/ui_language.h"

#include <windows.h>

#include "manager/app/main_window_controls.h"
#include "manager/core/board_lists.h"
#include "manager/core/tessel_state.h"
#include "manager/core/ui_texts.h"

void ApplyUiLanguage() {
  SetWindowTextW(g_hRefreshButton, Localized(kTextRefreshDevices));
  SetWindowTextW(g_hLanguageButton, Localized(kTextLanguageButton));
  SetWindowTextW(g_hHeading, Localized(kTextHeading));
  SetWindowTextW(g_hDeviceLabel, Localized(kTextCaptureCard));
  SetWindowTextW(g_hChannelLabel, Localized(kTextCurrentInputResolution));
  SetWindowTextW(g_hFrameRateLabel, Localized(kTextFrameRateMode));
  SetWindowTextW(g_hMftLabel, Localized(kTextMftCameraInterface));
  SetWindowTextW(g_hResolutionLabel, Localized(kTextDefaultResolution));
  SetWindowTextW(g_hRestoreButton, Localized(kTextRestoreDefaults));
  SetWindowTextW(g_hSaveButton, Localized(kTextSave));

  RefillOptionCombo(g_hFrameRateCombo, Localized(kTextVariableFrameRate), Localized(kTextFixedFrameRate), nullptr);
  // The third MFT item exists only while the selected board does not offer the interface.
  const bool mftHasThirdItem = SendMessageW(g_hMftCombo, CB_GETCOUNT, 0, 0) == 3;
  RefillOptionCombo(g_hMftCombo, Localized(kTextMftDisabled), Localized(kTextMftEnabled),
                    mftHasThirdItem ? Localized(kTextMftUnsupported) : nullptr);
  RefillOptionCombo(g_hResolutionCombo, Localized(kTextFixedResolutionList), Localized(kTextMatchInput), nullptr);

  FillDeviceCombo(static_cast<int>(SendMessageW(g_hDeviceCombo, CB_GETCURSEL, 0, 0)));
  FillChannelList();
  SetWindowTextW(g_hStatusText, g_UiChinese ? g_StatusTextZh.c_str() : g_StatusTextEn.c_str());
}
