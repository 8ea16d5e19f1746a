// The device and channel list boxes, filled from g_Devices in the current language.
#include "manager/core/board_lists.h"

#include <windows.h>

#include <string>

#include "manager/core/tessel_state.h"
#include "manager/core/ui_texts.h"

void FillDeviceCombo(int selection) {
  SendMessageW(g_hDeviceCombo, CB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < g_Devices.size(); ++i) {
    std::wstring name = Localized(kTextCaptureCard);
    if (g_Devices.size() > 1) name += L" " + std::to_wstring(i + 1);
    SendMessageW(g_hDeviceCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  SendMessageW(g_hDeviceCombo, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

void FillChannelList() {
  SendMessageW(g_hChannelList, LB_RESETCONTENT, 0, 0);
  const CaptureDeviceEntry* board = SelectedDevice();
  if (board == nullptr) return;
  for (const CaptureChannelInfo& channel : board->Channels) {
    std::wstring line = L"CH " + std::to_wstring(channel.Channel) + L"    ";
    if (channel.Width != 0)
      line += std::to_wstring(channel.Width) + L" \u00D7 " + std::to_wstring(channel.Height);
    else
      line += Localized(kTextNoVideoSignal);
    SendMessageW(g_hChannelList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
}
