// Tessel's window as a person should see it: layout at 96 DPI and the texts in both languages.
#include "tests/manager_gui/expected_window.h"

#include "manager/app/tessel_ids.h"

// Every step that needs the window looks it up by this class name, through WaitForWindow or, in
// Close, FindWindowW, so a different name makes the steps time out and Close return without doing
// anything.
const wchar_t kExpectedClass[] = L"VyxTessel";
const wchar_t kExpectedTitle[] = L"VYX  |  Calvane";

namespace {
// A compile-time constant, so it is ready before the vector below, which copies it at program
// start.
constexpr ExpectedText kNone = {L"", L""};
}  // namespace

// Position is the key: the probe pairs row i with the i-th child that ReadChildren returns, and
// ControlIndex names rows by number, for example kSaveButton = 16 is the Save row. Adding,
// removing or moving a row means renumbering ControlIndex. The language button carries the name of
// the other language, so an English window shows the Chinese text.
const std::vector<ExpectedControl> kExpectedControls = {
    {L"product label", ControlKind::Label, 20, 27, 147, 36, 0, {L"VYX", L"VYX"}, ExpectedFont::Heading},
    {L"product name", ControlKind::Label, 16, 72, 162, 25, 0, {L"Calvane", L"Calvane"}},
    {L"Refresh button", ControlKind::OwnerButton, 20, 112, 136, 36, IDC_REFRESH, {L"Refresh Devices", L"刷新设备"}},
    {L"language button", ControlKind::OwnerButton, 20, 160, 136, 36, IDC_LANGUAGE, {L"中文", L"English"}},
    {L"heading", ControlKind::Label, 204, 24, 420, 36, 0, {L"Capture Settings", L"采集管理"},
     ExpectedFont::Heading},
    {L"device label", ControlKind::Label, 204, 76, 180, 26, 0, {L"Capture card", L"采集卡"}},
    {L"device list", ControlKind::DropDownList, 204, 105, 540, 190, IDC_DEVICE_COMBO, kNone},
    {L"channel label", ControlKind::Label, 204, 152, 280, 26, 0, {L"Current Input Resolution", L"当前输入分辨率"}},
    {L"channel list", ControlKind::ListBox, 204, 181, 540, 115, 0, kNone},
    // The option labels run up to their lists, wide enough for "MFT Camera Interface" on one line.
    {L"Frame Rate Mode label", ControlKind::Label, 204, 315, 162, 26, 0, {L"Frame Rate Mode", L"帧率模式"}},
    {L"Frame Rate Mode list", ControlKind::DropDownList, 366, 312, 378, 145, 0, kNone},
    {L"MFT Camera Interface label", ControlKind::Label, 204, 349, 162, 26, 0,
     {L"MFT Camera Interface", L"MFT Camera 接口"}},
    {L"MFT Camera Interface list", ControlKind::DropDownList, 366, 346, 378, 145, 0, kNone},
    {L"Default Resolution label", ControlKind::Label, 204, 383, 162, 26, 0, {L"Default Resolution", L"默认分辨率"}},
    {L"Default Resolution list", ControlKind::DropDownList, 366, 380, 378, 145, 0, kNone},
    {L"Restore Defaults button", ControlKind::OwnerButton, 472, 426, 160, 36, IDC_RESTORE_DEFAULTS,
     {L"Restore Defaults", L"恢复默认设置"}},
    {L"Save button", ControlKind::OwnerButton, 644, 426, 100, 36, IDC_SAVE, {L"Save", L"保存"}},
    {L"status line", ControlKind::Label, 204, 480, 540, 52, 0, {L"No supported devices found", L"未找到支持的设备"}},
};

// SwitchLanguage selects by position, 1, 0 and 1 in the three lists, which by these tables means
// Fixed Frame Rate, Disabled and Match Input. Reordering items changes what those numbers stand
// for.
const std::vector<ExpectedText> kFrameRateItems = {{L"Variable Frame Rate", L"可变帧率"},
                                                   {L"Fixed Frame Rate", L"固定帧率"}};
const std::vector<ExpectedText> kMftItems = {{L"Disabled", L"关闭"}, {L"Enabled", L"启用"}};
const std::vector<ExpectedText> kResolutionItems = {{L"Fixed Resolution List", L"固定分辨率列表"},
                                                    {L"Match Input", L"跟随输入"}};

// CheckTextsFit measures each of these in the status line's box, 540 x 52 at 96 DPI, though the
// window shows one at a time, so a long message must still fit after wrapping. A message added
// here is measured without further changes. The no-devices text also stands in the status line's
// row above, and the two must stay equal.
const std::vector<ExpectedText> kStatusMessages = {
    {L"Could not enumerate capture devices.", L"无法枚举采集设备。"},
    {L"No supported devices found", L"未找到支持的设备"},
    {L"This capture card supports input resolution queries only.", L"此采集卡仅支持查询输入分辨率。"},
    {L"Could not read settings for this capture card.", L"无法读取此采集卡的本机配置。"},
    {L"This driver does not support the MFT Camera interface.", L"当前驱动不提供 MFT Camera 接口。"},
    {L"Saved. Reopen the capture app to apply mode settings. Restart the device to apply the MFT setting.",
     L"已保存。重新打开采集应用应用模式设置，重启设备应用 MFT 设置。"},
    {L"Could not save settings. Windows error 5", L"保存失败。Windows 错误 5"},
    {L"Defaults selected. Click Save to apply.", L"已选中默认设置，点击保存后应用。"},
};
