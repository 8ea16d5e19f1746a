// Finding the capture boards: each present capture interface is opened and asked for its channel through the private
// property set; the interfaces that answer are grouped by the device instance they belong to.
#include "manager/core/device_discovery.h"

#include <windows.h>
#include <setupapi.h>
#include <ks.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "manager/core/board_lists.h"
#include "manager/core/capture_settings_bits.h"
#include "manager/core/settings_storage.h"
#include "manager/core/tessel_state.h"
#include "manager/core/ui_texts.h"

namespace {

// KSCATEGORY_CAPTURE {65E8773D-8F56-11D0-A3B9-00A0C9223196}: the interface class of capture filters.
constexpr GUID kCaptureCategory = {0x65E8773D, 0x8F56, 0x11D0, {0xA3, 0xB9, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

static_assert(sizeof(KSPROPERTY) == 24, "the request is a bare KSPROPERTY");

// What one capture interface said about itself; `answered` is false for an interface that is not a board's channel.
struct InterfaceAnswer {
  bool answered = false;
  CaptureChannelInfo channel{};
  bool settingsSupported = false;
  DWORD defaultSettings = CAPTURE_SETTINGS_DEFAULT;
};

// A GET request of the private set into a zeroed `answer`; true when it succeeded with exactly `bytes` back.
bool AskCaptureSettings(HANDLE filter, ULONG id, void* answer, DWORD bytes) {
  KSPROPERTY property{};
  property.Set = KSPROPSETID_CaptureSettings;
  property.Id = id;
  property.Flags = KSPROPERTY_TYPE_GET;
  std::memset(answer, 0, bytes);
  DWORD returned = 0;
  return DeviceIoControl(filter, IOCTL_KS_PROPERTY, &property, sizeof property, answer, bytes, &returned, nullptr) &&
         returned == bytes;
}

bool AskChannel(HANDLE filter, ULONG id, CaptureChannelInfo* channel) {
  return AskCaptureSettings(filter, id, channel, sizeof *channel) && channel->Channel != 0;
}

InterfaceAnswer AskInterface(HANDLE filter) {
  InterfaceAnswer answer;
  answer.settingsSupported = AskChannel(filter, KSPROPERTY_CAPTURESETTINGS_CHANNEL_INFO, &answer.channel);
  if (!answer.settingsSupported) {
    // A board that reports its input resolution but does not read the settings value.
    answer.answered = AskChannel(filter, KSPROPERTY_CAPTURESETTINGS_INPUT_RESOLUTION, &answer.channel);
    return answer;
  }
  answer.answered = true;
  DWORD boardDefault = 0;
  if (AskCaptureSettings(filter, KSPROPERTY_CAPTURESETTINGS_DEFAULTS, &boardDefault, sizeof boardDefault) &&
      IsValidCaptureSettings(boardDefault))
    answer.defaultSettings = boardDefault;
  return answer;
}

// The interface's path and device instance, by the two-call detail protocol; false when it cannot be had.
bool InterfaceDetail(PSP_DEVICE_INTERFACE_DATA interfaceData, std::wstring* path, SP_DEVINFO_DATA* devInfo) {
  DWORD required = 0;
  SetupDiGetDeviceInterfaceDetailW(g_hDevInfo, interfaceData, nullptr, 0, &required, nullptr);
  if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return false;
  std::vector<ULONGLONG> storage((required + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG));
  auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage.data());
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  devInfo->cbSize = sizeof(SP_DEVINFO_DATA);
  if (!SetupDiGetDeviceInterfaceDetailW(g_hDevInfo, interfaceData, detail, required, nullptr, devInfo)) return false;
  *path = detail->DevicePath;
  return true;
}

// Files the channel under its board, appending a new board for a device instance not seen yet; a board keeps the
// flags and default of its first answering interface.
void AddChannel(const SP_DEVINFO_DATA& devInfo, const InterfaceAnswer& answer) {
  auto board = std::find_if(g_Devices.begin(), g_Devices.end(),
                            [&](const CaptureDeviceEntry& entry) { return entry.DevInfo.DevInst == devInfo.DevInst; });
  if (board == g_Devices.end()) {
    g_Devices.push_back(CaptureDeviceEntry{devInfo, answer.channel.MftSupported != 0, answer.settingsSupported,
                                           answer.defaultSettings, {}});
    board = g_Devices.end() - 1;
  }
  board->Channels.push_back(answer.channel);
}

void DiscoverInterface(PSP_DEVICE_INTERFACE_DATA interfaceData) {
  std::wstring path;
  SP_DEVINFO_DATA devInfo{};
  if (!InterfaceDetail(interfaceData, &path, &devInfo)) return;
  HANDLE filter = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (filter == INVALID_HANDLE_VALUE) return;
  const InterfaceAnswer answer = AskInterface(filter);
  CloseHandle(filter);
  if (answer.answered) AddChannel(devInfo, answer);
}

}  // namespace

void RefreshDevices() {
  const CaptureDeviceEntry* selected = SelectedDevice();
  const DWORD selectedDevInst = selected != nullptr ? selected->DevInfo.DevInst : 0;
  SendMessageW(g_hDeviceCombo, CB_RESETCONTENT, 0, 0);
  g_Devices.clear();
  if (g_hDevInfo != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(g_hDevInfo);

  g_hDevInfo = SetupDiGetClassDevsW(&kCaptureCategory, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (g_hDevInfo == INVALID_HANDLE_VALUE) {
    LoadDeviceSettings();
    SetStatusText(kStatusEnumerationFailed.chinese, kStatusEnumerationFailed.english);
    return;
  }
  SP_DEVICE_INTERFACE_DATA interfaceData{};
  interfaceData.cbSize = sizeof interfaceData;
  for (DWORD index = 0; SetupDiEnumDeviceInterfaces(g_hDevInfo, nullptr, &kCaptureCategory, index, &interfaceData);
       ++index)
    DiscoverInterface(&interfaceData);

  int selection = g_Devices.empty() ? -1 : 0;
  for (size_t i = 0; i < g_Devices.size(); ++i) {
    std::sort(g_Devices[i].Channels.begin(), g_Devices[i].Channels.end(),
              [](const CaptureChannelInfo& a, const CaptureChannelInfo& b) { return a.Channel < b.Channel; });
    if (g_Devices[i].DevInfo.DevInst == selectedDevInst) selection = static_cast<int>(i);
  }
  FillDeviceCombo(selection);
  LoadDeviceSettings();
}
