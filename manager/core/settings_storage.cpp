// The selected board's settings value: read from and written to the REG_DWORD "TesselSettings" in the board's device
// hardware key, which the driver reads each time an application opens one of the board's video filters.
#include "manager/core/settings_storage.h"

#include <windows.h>
#include <setupapi.h>

#include <string>

#include "manager/core/board_lists.h"
#include "manager/core/capture_settings_bits.h"
#include "manager/core/tessel_state.h"
#include "manager/core/ui_texts.h"

namespace {

constexpr wchar_t kSettingsValueName[] = L"TesselSettings";

// Item indexes of the option lists.
constexpr int kFirstItem = 0;
constexpr int kSecondItem = 1;
constexpr int kMftUnsupportedItem = 2;  // present only while the board does not offer the MFT interface

// The board's hardware key with only `access` (KEY_QUERY_VALUE to read, KEY_SET_VALUE to write); INVALID_HANDLE_VALUE
// with the system's last error when it cannot be opened.
HKEY OpenSettingsKey(const CaptureDeviceEntry& board, REGSAM access) {
  SP_DEVINFO_DATA devInfo = board.DevInfo;
  return SetupDiOpenDevRegKey(g_hDevInfo, &devInfo, DICS_FLAG_GLOBAL, 0, DIREG_DEV, access);
}

int Selection(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

void Select(HWND combo, int item) { SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(item), 0); }

// Enables the option lists, Save and Restore Defaults; the MFT list only when the board offers the interface.
void EnableSettingsControls(bool enabled, bool mftOffered) {
  EnableWindow(g_hFrameRateCombo, enabled);
  EnableWindow(g_hMftCombo, enabled && mftOffered);
  EnableWindow(g_hResolutionCombo, enabled);
  EnableWindow(g_hSaveButton, enabled);
  EnableWindow(g_hRestoreButton, enabled);
}

// No board, or one whose settings cannot be stored: nothing to show or change.
void ClearSettingsControls(const UiText& status) {
  Select(g_hFrameRateCombo, -1);
  Select(g_hMftCombo, -1);
  Select(g_hResolutionCombo, -1);
  EnableSettingsControls(false, false);
  SetStatusText(status.chinese, status.english);
}

// The stored value, or `value` when it is absent or invalid; sets g_SettingsReadable.
DWORD ReadStoredSettings(const CaptureDeviceEntry& board, DWORD value) {
  HKEY key = OpenSettingsKey(board, KEY_QUERY_VALUE);
  if (key == INVALID_HANDLE_VALUE) return value;
  DWORD type = REG_NONE;
  DWORD stored = 0;
  DWORD bytes = sizeof stored;
  // A value longer than 4 bytes reports ERROR_MORE_DATA and leaves the settings unreadable.
  const LSTATUS status =
      RegQueryValueExW(key, kSettingsValueName, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &bytes);
  RegCloseKey(key);
  g_SettingsReadable = status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
  if (status == ERROR_SUCCESS && type == REG_DWORD && bytes == sizeof stored && IsValidCaptureSettings(stored))
    return stored;
  return value;
}

// The Win32 error of writing `value` into the board's key (ERROR_SUCCESS when it was written). A key that does not
// open reports the error the system gave for the open, and access denied only when it gave none.
LONG WriteStoredSettings(const CaptureDeviceEntry& board, DWORD value) {
  HKEY key = OpenSettingsKey(board, KEY_SET_VALUE);
  if (key == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? static_cast<LONG>(error) : ERROR_ACCESS_DENIED;
  }
  const LSTATUS status =
      RegSetValueExW(key, kSettingsValueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return status;
}

}  // namespace

void ApplySettingsToControls(DWORD value, bool mftOffered) {
  Select(g_hFrameRateCombo, (value & CAPTURE_SETTINGS_FIXED_FRAME_RATE) != 0 ? kSecondItem : kFirstItem);
  const LRESULT mftItems = SendMessageW(g_hMftCombo, CB_GETCOUNT, 0, 0);
  if (mftOffered) {
    if (mftItems == 3) SendMessageW(g_hMftCombo, CB_DELETESTRING, kMftUnsupportedItem, 0);
    Select(g_hMftCombo, (value & CAPTURE_SETTINGS_MFT_ENABLED) != 0 ? kSecondItem : kFirstItem);
  } else {
    if (mftItems == 2)
      SendMessageW(g_hMftCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Localized(kTextMftUnsupported)));
    Select(g_hMftCombo, kMftUnsupportedItem);
  }
  Select(g_hResolutionCombo, (value & CAPTURE_SETTINGS_MATCH_INPUT) != 0 ? kSecondItem : kFirstItem);
}

void LoadDeviceSettings() {
  FillChannelList();
  g_SettingsReadable = false;
  const CaptureDeviceEntry* board = SelectedDevice();
  if (board == nullptr) {
    ClearSettingsControls(kStatusNoBoard);
    return;
  }
  if (!board->SettingsSupported) {
    ClearSettingsControls(kStatusResolutionOnly);
    return;
  }

  ApplySettingsToControls(ReadStoredSettings(*board, board->DefaultSettings), board->MftSupported);
  EnableSettingsControls(g_SettingsReadable, board->MftSupported);
  if (!g_SettingsReadable)
    SetStatusText(kStatusSettingsUnreadable.chinese, kStatusSettingsUnreadable.english);
  else if (board->MftSupported)
    SetStatusText(L"", L"");
  else
    SetStatusText(kStatusMftNotOffered.chinese, kStatusMftNotOffered.english);
}

void OnSaveSettings() {
  const CaptureDeviceEntry* board = SelectedDevice();
  if (board == nullptr || !g_SettingsReadable) return;
  DWORD value = 0;
  if (Selection(g_hFrameRateCombo) == kSecondItem) value |= CAPTURE_SETTINGS_FIXED_FRAME_RATE;
  if (Selection(g_hResolutionCombo) == kSecondItem) value |= CAPTURE_SETTINGS_MATCH_INPUT;
  if (Selection(g_hMftCombo) == kSecondItem || !board->MftSupported) value |= CAPTURE_SETTINGS_MFT_ENABLED;

  const LONG error = WriteStoredSettings(*board, value);
  if (error == ERROR_SUCCESS) {
    SetStatusText(kStatusSaved.chinese, kStatusSaved.english);
  } else {
    const std::wstring code = std::to_wstring(error);  // signed: SetupAPI's own errors have the top bit set
    SetStatusText((kStatusSaveFailed.chinese + code).c_str(), (kStatusSaveFailed.english + code).c_str());
  }
}

void OnRestoreDefaults() {
  const CaptureDeviceEntry* board = SelectedDevice();
  if (board == nullptr || !g_SettingsReadable) return;
  ApplySettingsToControls(board->DefaultSettings, board->MftSupported);
  SetStatusText(kStatusDefaultsSelected.chinese, kStatusDefaultsSelected.english);
}
