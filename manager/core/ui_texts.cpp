// Tessel's texts in English and Chinese.
#include "manager/core/ui_texts.h"

#include "manager/core/tessel_state.h"

const UiText kTextRefreshDevices = {L"Refresh Devices", L"刷新设备"};
const UiText kTextLanguageButton = {L"中文", L"English"};
const UiText kTextHeading = {L"Capture Settings", L"采集管理"};
const UiText kTextCaptureCard = {L"Capture card", L"采集卡"};
const UiText kTextCurrentInputResolution = {L"Current Input Resolution", L"当前输入分辨率"};
const UiText kTextFrameRateMode = {L"Frame Rate Mode", L"帧率模式"};
const UiText kTextMftCameraInterface = {L"MFT Camera Interface", L"MFT Camera 接口"};
const UiText kTextDefaultResolution = {L"Default Resolution", L"默认分辨率"};
const UiText kTextRestoreDefaults = {L"Restore Defaults", L"恢复默认设置"};
const UiText kTextSave = {L"Save", L"保存"};

const UiText kTextVariableFrameRate = {L"Variable Frame Rate", L"可变帧率"};
const UiText kTextFixedFrameRate = {L"Fixed Frame Rate", L"固定帧率"};
const UiText kTextMftDisabled = {L"Disabled", L"关闭"};
const UiText kTextMftEnabled = {L"Enabled", L"启用"};
const UiText kTextMftUnsupported = {L"Unsupported by this driver", L"当前驱动不支持"};
const UiText kTextFixedResolutionList = {L"Fixed Resolution List", L"固定分辨率列表"};
const UiText kTextMatchInput = {L"Match Input", L"跟随输入"};

const UiText kTextNoVideoSignal = {L"No video signal", L"无视频信号"};

const UiText kStatusEnumerationFailed = {L"Could not enumerate capture devices.", L"无法枚举采集设备。"};
const UiText kStatusNoBoard = {L"No supported devices found", L"未找到支持的设备"};
const UiText kStatusResolutionOnly = {L"This capture card supports input resolution queries only.",
                                      L"此采集卡仅支持查询输入分辨率。"};
const UiText kStatusSettingsUnreadable = {L"Could not read settings for this capture card.",
                                          L"无法读取此采集卡的本机配置。"};
const UiText kStatusMftNotOffered = {L"This driver does not support the MFT Camera interface.",
                                     L"当前驱动不提供 MFT Camera 接口。"};
const UiText kStatusSaved = {
    L"Saved. Reopen the capture app to apply mode settings. Restart the device to apply the MFT setting.",
    L"已保存。重新打开采集应用应用模式设置，重启设备应用 MFT 设置。"};
const UiText kStatusSaveFailed = {L"Could not save settings. Windows error ", L"保存失败。Windows 错误 "};
const UiText kStatusDefaultsSelected = {L"Defaults selected. Click Save to apply.", L"已选中默认设置，点击保存后应用。"};

const wchar_t* Localized(const UiText& text) { return g_UiChinese ? text.chinese : text.english; }
