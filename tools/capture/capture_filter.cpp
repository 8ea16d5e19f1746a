// Enumerating and opening the capture filters, reading their ranges and input, and saving the settings value.
#include "tools/capture/capture_filter.h"

#include <setupapi.h>

#include <cctype>

#include "tools/ks_client/device_interfaces.h"

namespace capture_tool {
namespace {

// The driver's private property set, as the settings program declares it: item 0 answers the channel (from 1) and
// its input's width and frame height (0 without a valid input) in 16 bytes.
const GUID kCaptureSettingsSet = {0xB3D810E2, 0x290F, 0x491D, {0xB2, 0x7C, 0x73, 0x2D, 0x89, 0x19, 0xBF, 0x54}};
constexpr ULONG kChannelInfoItem = 0;
struct ChannelInfoAnswer {
  ULONG channel, width, height, mftSupported;
};
static_assert(sizeof(ChannelInfoAnswer) == 16, "the driver answers 16 bytes");

constexpr DWORD kFourccYuy2 = 0x32595559;  // 'YUY2'
constexpr DWORD kFourccNv12 = 0x3231564E;  // 'NV12'
constexpr DWORD kBiRgb = 0;

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace

std::optional<FrameLayout> LayoutOfBitmap(const KS_BITMAPINFOHEADER& bmi) {
  FrameLayout layout;
  if (bmi.biCompression == kFourccYuy2) layout.format = PixelFormat::kYuy2;
  else if (bmi.biCompression == kFourccNv12) layout.format = PixelFormat::kNv12;
  else if (bmi.biCompression == kBiRgb && bmi.biBitCount == 32) layout.format = PixelFormat::kRgb32;
  else if (bmi.biCompression == kBiRgb && bmi.biBitCount == 24) layout.format = PixelFormat::kRgb24;
  else return std::nullopt;
  if (bmi.biWidth <= 0 || bmi.biHeight == 0) return std::nullopt;
  layout.width = static_cast<uint32_t>(bmi.biWidth);
  layout.height = static_cast<uint32_t>(bmi.biHeight < 0 ? -static_cast<int64_t>(bmi.biHeight) : bmi.biHeight);
  // Positive heights are bottom-up for RGB only; YUV rows are always top first.
  layout.bottomUp = bmi.biHeight > 0 && bmi.biCompression == kBiRgb;
  return layout;
}

std::string Win32ErrorText(DWORD error) {
  struct Name {
    DWORD error;
    const char* name;
  };
  static const Name names[] = {
      {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER"}, {ERROR_NO_MATCH, "ERROR_NO_MATCH"},
      {ERROR_BUSY, "ERROR_BUSY"}, {ERROR_NO_SYSTEM_RESOURCES, "ERROR_NO_SYSTEM_RESOURCES"},
      {ERROR_NOT_SUPPORTED, "ERROR_NOT_SUPPORTED"}, {ERROR_BAD_COMMAND, "ERROR_BAD_COMMAND"},
      {ERROR_OPERATION_ABORTED, "ERROR_OPERATION_ABORTED"}, {ERROR_INVALID_USER_BUFFER, "ERROR_INVALID_USER_BUFFER"},
      {ERROR_FILE_NOT_FOUND, "ERROR_FILE_NOT_FOUND"}, {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED"},
  };
  for (const Name& n : names)
    if (n.error == error) return "error " + std::to_string(error) + " (" + n.name + ")";
  return "error " + std::to_string(error);
}

std::vector<FilterEntry> CaptureFilters() {
  std::vector<FilterEntry> found;
  for (const ks_client::DeviceInterface& i : ks_client::DeviceInterfaces(KSCATEGORY_CAPTURE)) {
    std::string name = Narrow(i.path.substr(i.path.rfind(L'\\') + 1));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    found.push_back(FilterEntry{name, i.path, i.devInst});
  }
  return found;
}

bool SaveSettingsValue(DWORD devInst, uint32_t value, std::string& error) {
  HDEVINFO set = SetupDiGetClassDevsW(&KSCATEGORY_CAPTURE, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) {
    error = "cannot list the capture devices: " + Win32ErrorText(GetLastError());
    return false;
  }
  // SetupDiOpenDevRegKey takes the device as the set enumerates it.
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  device.DevInst = devInst;
  device.Reserved = devInst;
  HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_SET_VALUE);
  bool saved = false;
  if (key == static_cast<HKEY>(INVALID_HANDLE_VALUE)) {
    error = "cannot open the board's device key: " + Win32ErrorText(GetLastError());
  } else {
    const DWORD dword = value;
    const LSTATUS status =
        RegSetValueExW(key, L"TesselSettings", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), sizeof dword);
    saved = status == ERROR_SUCCESS;
    if (!saved) error = "cannot save TesselSettings: " + Win32ErrorText(static_cast<DWORD>(status));
    RegCloseKey(key);
  }
  SetupDiDestroyDeviceInfoList(set);
  return saved;
}

std::unique_ptr<CaptureFilter> CaptureFilter::Open(const FilterEntry& entry, std::string& error) {
  HANDLE handle = CreateFileW(entry.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = "cannot open filter " + entry.name + ": " + Win32ErrorText(GetLastError());
    return nullptr;
  }
  return std::unique_ptr<CaptureFilter>(new CaptureFilter(handle, entry.name));
}

CaptureFilter::~CaptureFilter() { CloseHandle(handle_); }

std::vector<OfferedFormat> CaptureFilter::Offered(ULONG pinId, std::string& error) const {
  KSP_PIN property{};
  property.Property.Set = KSPROPSETID_Pin;
  property.Property.Id = KSPROPERTY_PIN_DATARANGES;
  property.Property.Flags = KSPROPERTY_TYPE_GET;
  property.PinId = pinId;
  ULONG size = 0;
  DWORD returned = 0;
  // A ULONG-sized answer is the size of the whole list.
  if (!DeviceIoControl(handle_, IOCTL_KS_PROPERTY, &property, sizeof property, &size, sizeof size, &returned, nullptr) ||
      size < sizeof(KSMULTIPLE_ITEM)) {
    error = "cannot read the data ranges of " + name_ + " pin " + std::to_string(pinId) + ": " +
            Win32ErrorText(GetLastError());
    return {};
  }
  std::vector<uint64_t> list((size + 7) / 8);
  if (!DeviceIoControl(handle_, IOCTL_KS_PROPERTY, &property, sizeof property, list.data(), size, &returned, nullptr)) {
    error = "cannot read the data ranges of " + name_ + ": " + Win32ErrorText(GetLastError());
    return {};
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(list.data());
  const auto* header = reinterpret_cast<const KSMULTIPLE_ITEM*>(bytes);
  std::vector<OfferedFormat> offered;
  size_t at = sizeof(KSMULTIPLE_ITEM);
  for (ULONG i = 0; i < header->Count && at + sizeof(KSDATARANGE) <= returned; ++i) {
    const auto* range = reinterpret_cast<const KSDATARANGE*>(bytes + at);
    if (range->FormatSize < sizeof(KSDATARANGE) || at + range->FormatSize > returned) break;
    if (IsEqualGUID(range->Specifier, KSDATAFORMAT_SPECIFIER_VIDEOINFO) && range->FormatSize >= sizeof(KS_DATARANGE_VIDEO)) {
      const auto* video = reinterpret_cast<const KS_DATARANGE_VIDEO*>(range);
      const std::optional<FrameLayout> layout = LayoutOfBitmap(video->VideoInfoHeader.bmiHeader);
      if (layout)
        offered.push_back(OfferedFormat{layout->format, layout->width, layout->height,
                                        video->VideoInfoHeader.AvgTimePerFrame, *video});
    }
    at += (range->FormatSize + 7) & ~size_t{7};
  }
  return offered;
}

ULONG CaptureFilter::PinTypes() const {
  KSPROPERTY property{};
  property.Set = KSPROPSETID_Pin;
  property.Id = KSPROPERTY_PIN_CTYPES;
  property.Flags = KSPROPERTY_TYPE_GET;
  ULONG count = 0;
  DWORD returned = 0;
  if (!DeviceIoControl(handle_, IOCTL_KS_PROPERTY, &property, sizeof property, &count, sizeof count, &returned,
                       nullptr) ||
      returned != sizeof count)
    return 0;
  return count;
}

std::optional<ReportedInput> CaptureFilter::Input() const {
  KSPROPERTY property{};
  property.Set = kCaptureSettingsSet;
  property.Id = kChannelInfoItem;
  property.Flags = KSPROPERTY_TYPE_GET;
  ChannelInfoAnswer answer{};
  DWORD returned = 0;
  if (!DeviceIoControl(handle_, IOCTL_KS_PROPERTY, &property, sizeof property, &answer, sizeof answer, &returned,
                       nullptr) ||
      returned < sizeof answer)
    return std::nullopt;
  return ReportedInput{answer.channel, answer.width, answer.height};
}

}  // namespace capture_tool
