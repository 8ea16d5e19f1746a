// The values ostrel-capture's options take: sizes, rates, durations, inputs, hardware IDs. Each parser returns
// nothing and sets `why` (a phrase to follow the option's name) when the text is not a value of its kind.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/capture/video_input.h"

namespace capture_tool {

struct FrameSize {
  uint32_t width;
  uint32_t height;
  bool operator==(const FrameSize&) const = default;
};

struct TimedInput {
  std::chrono::milliseconds at;  // from the start of the capture
  VideoInput input;
  bool operator==(const TimedInput&) const = default;
};

struct HardwareId {
  std::optional<uint16_t> vendorId;  // empty: whichever vendor of the product line has the device ID
  uint16_t deviceId;
  bool operator==(const HardwareId&) const = default;
};

// "1920x1080".
std::optional<FrameSize> ParseSize(std::string_view text, std::string& why);
// Frames per second: "60", "59.94".
std::optional<double> ParseRate(std::string_view text, std::string& why);
// "3", "3s", "2.5s", "500ms"; zero only when `allowZero`.
std::optional<std::chrono::milliseconds> ParseDuration(std::string_view text, bool allowZero, std::string& why);
// A whole number in decimal or 0x hexadecimal, within [low, high].
std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t low, uint64_t high, std::string& why);
// "1920x1080p60", "1920x1080i60" (the lines of the whole frame: two fields of 540 lines), with ",hdcp" for protected
// content; or "nosignal". An interlaced frame of an odd number of lines is refused.
std::optional<VideoInput> ParseInput(std::string_view text, std::string& why);
// "2s:1280x720p60": an input and when it takes effect.
std::optional<TimedInput> ParseInputChange(std::string_view text, std::string& why);
// "1101", "0x1101", "1E7B:1101", "PCI\VEN_1E7B&DEV_1101" (hexadecimal digits, any case).
std::optional<HardwareId> ParseHardwareId(std::string_view text, std::string& why);
// The board's transport: "yuy2" (0), "12bit" (1), "10bit" (2), or the number.
std::optional<uint8_t> ParseTransport(std::string_view text, std::string& why);

// The capture settings value's bits: 1 fixed frame rate, 2 the MFT camera option (stored by Tessel, read by no part
// of the driver), 4 the input's format listed first. A value with any other bit is invalid to the driver.
constexpr uint32_t kMftSettingsBit = 2;
constexpr uint32_t kKnownSettingsBits = 7;
// What the driver will not do with `value`: one warning for bits it does not know (it then ignores the whole value),
// or one for the MFT bit, which it does not read; none for a value it takes as it is.
std::vector<std::string> SettingsWarnings(uint32_t value);

// For the summary: "1920x1080p60", "1920x1080i60,hdcp", "no signal"; "2.5 s"; "12bit".
std::string InputText(const VideoInput& input);
std::string SecondsText(std::chrono::milliseconds time);
const char* TransportName(uint8_t transport);

}  // namespace capture_tool
