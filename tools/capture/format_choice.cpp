// Picking a stream's format from the offered ranges, and saying what is offered when the request cannot be met.
#include "tools/capture/format_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace capture_tool {
namespace {

constexpr double kRateTolerance = 0.01;  // frames per second: 59.94 names the 166833 interval

bool SameRate(int64_t interval, double rate) { return std::fabs(FramesPerSecond(interval) - rate) <= kRateTolerance; }

std::string SizeText(uint32_t width, uint32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// "1920x1080 at 60, 30 fps; 1280x720 at 60 fps" for the offers in `format`, sizes in the pin's order.
std::string OfferedSizes(const std::vector<OfferedFormat>& offered, PixelFormat format) {
  std::vector<std::pair<FrameSize, std::string>> sizes;
  for (const OfferedFormat& o : offered) {
    if (o.format != format) continue;
    const FrameSize size{o.width, o.height};
    auto it = std::find_if(sizes.begin(), sizes.end(), [&](const auto& s) { return s.first == size; });
    if (it == sizes.end()) it = sizes.insert(sizes.end(), {size, SizeText(o.width, o.height) + " at "});
    else it->second += ", ";
    it->second += RateText(RateOfInterval(o.interval));
  }
  std::string text;
  for (const auto& [size, line] : sizes) text += (text.empty() ? "" : "; ") + line + " fps";
  return text;
}

std::string OfferedFormats(const std::vector<OfferedFormat>& offered) {
  std::vector<PixelFormat> formats;
  for (const OfferedFormat& o : offered)
    if (std::find(formats.begin(), formats.end(), o.format) == formats.end()) formats.push_back(o.format);
  std::string text;
  for (PixelFormat f : formats) text += (text.empty() ? "" : ", ") + std::string(FormatName(f));
  return text.empty() ? "nothing the tool can read" : text;
}

}  // namespace

double FramesPerSecond(int64_t interval100ns) { return interval100ns > 0 ? 1e7 / static_cast<double>(interval100ns) : 0; }

std::optional<OfferedFormat> ChooseFormat(const std::vector<OfferedFormat>& offered, const FormatRequest& request,
                                          PixelFormat defaultFormat, const FormatPreference& prefer,
                                          const OptionNames& options, const std::string& pinName, std::string& error) {
  const PixelFormat format = request.format.value_or(defaultFormat);
  std::vector<OfferedFormat> inFormat;
  std::copy_if(offered.begin(), offered.end(), std::back_inserter(inFormat),
               [&](const OfferedFormat& o) { return o.format == format; });
  if (inFormat.empty()) {
    error = options.format + ": " + pinName + " offers no " + FormatName(format) + "; it offers " + OfferedFormats(offered);
    return std::nullopt;
  }

  auto atSize = [&](const FrameSize& size) {
    std::vector<OfferedFormat> found;
    std::copy_if(inFormat.begin(), inFormat.end(), std::back_inserter(found),
                 [&](const OfferedFormat& o) { return o.width == size.width && o.height == size.height; });
    return found;
  };
  auto atRate = [](const std::vector<OfferedFormat>& sized, double rate) {
    return std::find_if(sized.begin(), sized.end(), [&](const OfferedFormat& o) { return SameRate(o.interval, rate); });
  };

  std::vector<OfferedFormat> sized;
  if (request.size) {
    sized = atSize(*request.size);
    if (sized.empty()) {
      error = options.size + ": " + pinName + " offers no " + FormatName(format) + " at " +
              SizeText(request.size->width, request.size->height) + "; " + FormatName(format) + " is offered at " +
              OfferedSizes(offered, format);
      return std::nullopt;
    }
  } else {
    // The preferred size first, then the pin's sizes in order; with a rate asked for, the first that offers it.
    std::vector<FrameSize> order;
    if (prefer.size) order.push_back(*prefer.size);
    for (const OfferedFormat& o : inFormat) order.push_back(FrameSize{o.width, o.height});
    for (const FrameSize& size : order) {
      std::vector<OfferedFormat> candidates = atSize(size);
      if (!candidates.empty() && (!request.rate || atRate(candidates, *request.rate) != candidates.end())) {
        sized = std::move(candidates);
        break;
      }
    }
  }

  if (request.rate) {
    const auto found = atRate(sized, *request.rate);
    if (found != sized.end()) return *found;
    char asked[32];
    std::snprintf(asked, sizeof asked, "%g", *request.rate);
    error = options.rate + ": " + pinName + " offers no " + FormatName(format) +
            (request.size ? " " + SizeText(request.size->width, request.size->height) : std::string()) + " at " + asked +
            " fps; " + FormatName(format) + " is offered at " + OfferedSizes(offered, format);
    return std::nullopt;
  }
  if (prefer.rate) {
    const auto found = atRate(sized, *prefer.rate);
    if (found != sized.end()) return *found;
  }
  return sized.front();
}

}  // namespace capture_tool
