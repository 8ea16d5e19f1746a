// Parsing and printing the values of ostrel-capture's options.
#include "tools/capture/option_values.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace capture_tool {
namespace {

constexpr uint32_t kMaxDimension = 8192;
constexpr uint32_t kMaxInputRate = 1000;  // the board times its frames at no more than this
constexpr double kMaxRate = 1000;
constexpr int64_t kMaxDurationMs = 3600 * 1000;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Digits only, no sign or space; empty for anything else or a value above `high`.
std::optional<uint64_t> Digits(std::string_view text, int base, uint64_t high) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size() || value > high) return std::nullopt;
  return value;
}

// A non-negative decimal such as "2", "2.5" or ".5".
std::optional<double> Decimal(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) return std::nullopt;
  if (text.find('.') != text.rfind('.') || text == ".") return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<FrameSize> ParseSize(std::string_view text, std::string& why) {
  const std::string lower = Lower(text);
  const size_t x = lower.find('x');
  const std::optional<uint64_t> width = x == std::string::npos ? std::nullopt : Digits(lower.substr(0, x), 10, kMaxDimension);
  const std::optional<uint64_t> height =
      x == std::string::npos ? std::nullopt : Digits(std::string_view(lower).substr(x + 1), 10, kMaxDimension);
  if (!width || !height || *width == 0 || *height == 0) {
    why = "wants WIDTHxHEIGHT in pixels, each 1 to " + std::to_string(kMaxDimension) + " (e.g. 1920x1080), not '" +
          std::string(text) + "'";
    return std::nullopt;
  }
  return FrameSize{static_cast<uint32_t>(*width), static_cast<uint32_t>(*height)};
}

std::optional<double> ParseRate(std::string_view text, std::string& why) {
  const std::optional<double> rate = Decimal(text);
  if (!rate || *rate <= 0 || *rate > kMaxRate) {
    why = "wants frames per second above 0 and at most 1000 (e.g. 60 or 59.94), not '" + std::string(text) + "'";
    return std::nullopt;
  }
  return rate;
}

std::optional<std::chrono::milliseconds> ParseDuration(std::string_view text, bool allowZero, std::string& why) {
  const std::string lower = Lower(text);
  std::string_view number(lower);
  double unitMs = 1000;
  if (number.ends_with("ms")) {
    number.remove_suffix(2);
    unitMs = 1;
  } else if (number.ends_with("s")) {
    number.remove_suffix(1);
  }
  const std::optional<double> value = Decimal(number);
  const double ms = value ? std::round(*value * unitMs) : -1;
  if (!value || ms > static_cast<double>(kMaxDurationMs) || ms < (allowZero ? 0 : 1)) {
    why = std::string("wants a time such as 3s, 2.5s or 500ms") + (allowZero ? "" : " above zero") +
          ", at most an hour, not '" + std::string(text) + "'";
    return std::nullopt;
  }
  return std::chrono::milliseconds(static_cast<int64_t>(ms));
}

std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t low, uint64_t high, std::string& why) {
  const std::string lower = Lower(text);
  const bool hex = StartsWith(lower, "0x");
  const std::optional<uint64_t> value = Digits(std::string_view(lower).substr(hex ? 2 : 0), hex ? 16 : 10, high);
  if (!value || *value < low) {
    why = "wants a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" +
          std::string(text) + "'";
    return std::nullopt;
  }
  return value;
}

std::optional<VideoInput> ParseInput(std::string_view text, std::string& why) {
  const std::string lower = Lower(text);
  if (lower == "nosignal" || lower == "none") return VideoInput{false, 1920, 1080, false, 60, false};
  std::string_view remaining(lower);
  VideoInput input;
  while (true) {
    const size_t comma = remaining.rfind(',');
    if (comma == std::string_view::npos) break;
    if (remaining.substr(comma + 1) != "hdcp") {
      why = "knows only the flag ',hdcp', not '," + std::string(remaining.substr(comma + 1)) + "'";
      return std::nullopt;
    }
    input.hdcp = true;
    remaining = remaining.substr(0, comma);
  }
  const size_t scan = remaining.find_first_of("pi");
  std::string ignored;
  const std::optional<FrameSize> size = scan == std::string_view::npos ? std::nullopt : ParseSize(remaining.substr(0, scan), ignored);
  const std::optional<uint64_t> rate =
      scan == std::string_view::npos ? std::nullopt : Digits(remaining.substr(scan + 1), 10, kMaxInputRate);
  if (!size || !rate || *rate == 0) {
    why = "wants WIDTHxHEIGHT then p (progressive) or i (interlaced) then a whole rate of 1 to 1000 pictures (fields "
          "when interlaced) per second, optionally ',hdcp' (e.g. 1920x1080p60, 1920x1080i60), or 'nosignal'; not '" +
          std::string(text) + "'";
    return std::nullopt;
  }
  input.width = size->width;
  input.interlaced = remaining[scan] == 'i';
  if (input.interlaced && size->height % 2 != 0) {
    why = "wants the lines of the whole frame before i, an even number (1920x1080i60 is two fields of 540 lines), "
          "not '" + std::string(text) + "'";
    return std::nullopt;
  }
  input.height = input.interlaced ? size->height / 2 : size->height;
  input.rate = static_cast<uint32_t>(*rate);
  return input;
}

std::optional<TimedInput> ParseInputChange(std::string_view text, std::string& why) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    why = "wants TIME:INPUT (e.g. 2s:1280x720p60 or 1.5s:nosignal), not '" + std::string(text) + "'";
    return std::nullopt;
  }
  const std::optional<std::chrono::milliseconds> at = ParseDuration(text.substr(0, colon), true, why);
  if (!at) return std::nullopt;
  const std::optional<VideoInput> input = ParseInput(text.substr(colon + 1), why);
  if (!input) return std::nullopt;
  return TimedInput{*at, *input};
}

std::optional<HardwareId> ParseHardwareId(std::string_view text, std::string& why) {
  std::string lower = Lower(text);
  if (StartsWith(lower, "pci\\")) lower.erase(0, 4);
  std::optional<uint64_t> vendor;
  std::optional<uint64_t> device;
  bool vendorGiven = false;
  if (StartsWith(lower, "ven_")) {
    const size_t amp = lower.find("&dev_");
    vendorGiven = true;
    if (amp != std::string::npos) {
      vendor = Digits(std::string_view(lower).substr(4, amp - 4), 16, 0xFFFF);
      device = Digits(std::string_view(lower).substr(amp + 5), 16, 0xFFFF);
    }
  } else if (const size_t colon = lower.find(':'); colon != std::string::npos) {
    vendorGiven = true;
    vendor = Digits(std::string_view(lower).substr(0, colon), 16, 0xFFFF);
    device = Digits(std::string_view(lower).substr(colon + 1), 16, 0xFFFF);
  } else {
    device = Digits(std::string_view(lower).substr(StartsWith(lower, "0x") ? 2 : 0), 16, 0xFFFF);
  }
  if (!device || (vendorGiven && !vendor)) {
    why = "wants a PCI device ID in hexadecimal (1101), VENDOR:DEVICE (1E7B:1101) or PCI\\VEN_1E7B&DEV_1101, not '" +
          std::string(text) + "'";
    return std::nullopt;
  }
  HardwareId id{std::nullopt, static_cast<uint16_t>(*device)};
  if (vendor) id.vendorId = static_cast<uint16_t>(*vendor);
  return id;
}

std::optional<uint8_t> ParseTransport(std::string_view text, std::string& why) {
  const std::string lower = Lower(text);
  for (uint8_t transport = 0; transport < 3; ++transport)
    if (lower == TransportName(transport) || lower == std::to_string(transport)) return transport;
  why = "wants yuy2, 12bit or 10bit (0, 1 or 2), not '" + std::string(text) + "'";
  return std::nullopt;
}

std::string InputText(const VideoInput& input) {
  if (!input.signal) return "no signal";
  std::string text = std::to_string(input.width) + "x" + std::to_string(input.FrameHeight()) +
                     (input.interlaced ? "i" : "p") + std::to_string(input.rate);
  return input.hdcp ? text + ",hdcp" : text;
}

std::string SecondsText(std::chrono::milliseconds time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(time.count()) / 1000);
  std::string out(text);
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out + " s";
}

std::vector<std::string> SettingsWarnings(uint32_t value) {
  std::vector<std::string> warnings;
  if (const uint32_t unknown = value & ~kKnownSettingsBits; unknown != 0) {
    char bits[16];
    std::snprintf(bits, sizeof bits, "0x%X", unknown);
    warnings.push_back("--settings=" + std::to_string(value) + " sets bits " + bits +
                       ", which are no capture settings: the driver ignores the whole value and uses its default (2)");
  } else if (value & kMftSettingsBit) {
    warnings.push_back("--settings=" + std::to_string(value) +
                       " sets bit 1 (2, the MFT camera option): Tessel stores it, but the driver does not read it");
  }
  return warnings;
}

const char* TransportName(uint8_t transport) {
  switch (transport) {
    case 0: return "yuy2";
    case 1: return "12bit";
    case 2: return "10bit";
  }
  return "?";
}

}  // namespace capture_tool
