// Parsing ostrel-capture's command line: --name=value or --name value, each option at most once except the input
// changes.
#include "tools/capture/options.h"

#include <algorithm>
#include <functional>
#include <set>

namespace capture_tool {
namespace {

using Setter = std::function<bool(std::string_view value, Options& options, std::string& why)>;

struct OptionSpec {
  std::string name;  // without the leading dashes
  bool takesValue;
  bool repeatable;
  Setter set;
};

template <typename T>
bool Assign(std::optional<T> parsed, T& target) {
  if (!parsed) return false;
  target = *parsed;
  return true;
}

template <typename T>
bool Assign(std::optional<T> parsed, std::optional<T>& target) {
  target = parsed;
  return parsed.has_value();
}

std::optional<PixelFormat> Format(std::string_view text, std::string& why) {
  std::optional<PixelFormat> format = ParseFormatName(text);
  if (!format) why = "wants yuy2, nv12, rgb32 or rgb24, not '" + std::string(text) + "'";
  return format;
}

// "nv12:1280x720" or "nv12:1280x720@60".
bool SetPreview(std::string_view text, Options& options, std::string& why) {
  if (text == "none") {
    options.noPreview = true;
    return true;
  }
  const size_t colon = text.find(':');
  const size_t at = text.find('@');
  if (colon == std::string_view::npos) {
    why = "wants FORMAT:WIDTHxHEIGHT[@RATE] (e.g. nv12:1280x720) or none, not '" + std::string(text) + "'";
    return false;
  }
  FormatRequest request;
  if (!Assign(Format(text.substr(0, colon), why), request.format)) return false;
  const std::string_view size = text.substr(colon + 1, at == std::string_view::npos ? std::string_view::npos : at - colon - 1);
  if (!Assign(ParseSize(size, why), request.size)) return false;
  if (at != std::string_view::npos && !Assign(ParseRate(text.substr(at + 1), why), request.rate)) return false;
  options.preview = request;
  return true;
}

std::vector<OptionSpec> Specs() {
  std::vector<OptionSpec> specs = {
      {"help", false, false, [](std::string_view, Options& o, std::string&) { o.mode = Mode::kHelp; return true; }},
      {"list-boards", false, false,
       [](std::string_view, Options& o, std::string&) { o.mode = Mode::kListBoards; return true; }},
      {"quiet", false, false, [](std::string_view, Options& o, std::string&) { return o.quiet = true; }},
      {"driver-log", false, false, [](std::string_view, Options& o, std::string&) { return o.driverLog = true; }},
      {"family", true, false,
       [](std::string_view v, Options& o, std::string& why) {
         std::optional<uint64_t> family = ParseNumber(v, 1, 9, why);
         if (family) o.family = static_cast<unsigned>(*family);
         return family.has_value();
       }},
      {"hardware-id", true, false,
       [](std::string_view v, Options& o, std::string& why) { return Assign(ParseHardwareId(v, why), o.hardwareId); }},
      {"transport", true, false,
       [](std::string_view v, Options& o, std::string& why) { return Assign(ParseTransport(v, why), o.transport); }},
      {"format", true, false,
       [](std::string_view v, Options& o, std::string& why) { return Assign(Format(v, why), o.capture.format); }},
      {"size", true, false,
       [](std::string_view v, Options& o, std::string& why) { return Assign(ParseSize(v, why), o.capture.size); }},
      {"rate", true, false,
       [](std::string_view v, Options& o, std::string& why) { return Assign(ParseRate(v, why), o.capture.rate); }},
      {"preview", true, false, SetPreview},
      {"duration", true, false,
       [](std::string_view v, Options& o, std::string& why) { return Assign(ParseDuration(v, false, why), o.duration); }},
      {"every", true, false,
       [](std::string_view v, Options& o, std::string& why) {
         std::optional<uint64_t> every = ParseNumber(v, 1, 100000, why);
         if (every) o.every = static_cast<uint32_t>(*every);
         return every.has_value();
       }},
      {"settings", true, false,
       [](std::string_view v, Options& o, std::string& why) {
         std::optional<uint64_t> value = ParseNumber(v, 0, 0xFFFFFFFF, why);
         if (value) o.settings = static_cast<uint32_t>(*value);
         return value.has_value();
       }},
      {"output", true, false,
       [](std::string_view v, Options& o, std::string& why) {
         if (v.empty()) why = "wants a folder";
         o.output = std::string(v);
         return !v.empty();
       }},
  };
  for (unsigned n = 1; n <= kMaxInputs; ++n) {
    const size_t index = n - 1;
    specs.push_back({"input" + std::to_string(n), true, false, [index](std::string_view v, Options& o, std::string& why) {
                       return Assign(ParseInput(v, why), o.inputs[index].initial);
                     }});
    specs.push_back({"input" + std::to_string(n) + "-change", true, true,
                     [index](std::string_view v, Options& o, std::string& why) {
                       std::optional<TimedInput> change = ParseInputChange(v, why);
                       if (change) o.inputs[index].changes.push_back(*change);
                       return change.has_value();
                     }});
  }
  return specs;
}

// What else a run needs once every option has been read on its own.
bool CheckTogether(Options& options, const std::set<std::string>& given, std::string& error) {
  if (options.mode == Mode::kListBoards) {
    for (const std::string& name : given)
      if (name != "list-boards" && name != "quiet" && name != "help") {
        error = "--" + name + " has no effect with --list-boards";
        return false;
      }
    return true;
  }
  for (unsigned n = 1; n <= kMaxInputs; ++n) {
    std::vector<TimedInput>& changes = options.inputs[n - 1].changes;
    std::stable_sort(changes.begin(), changes.end(), [](const TimedInput& a, const TimedInput& b) { return a.at < b.at; });
    for (const TimedInput& change : changes)
      if (change.at >= options.duration) {
        error = "--input" + std::to_string(n) + "-change at " + SecondsText(change.at) +
                " falls after the capture ends (--duration is " + SecondsText(options.duration) + ")";
        return false;
      }
  }
  return true;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  const std::vector<OptionSpec> specs = Specs();
  Options options;
  std::set<std::string> given;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h") {
      options.mode = Mode::kHelp;
      continue;
    }
    if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
      error = "unexpected argument '" + arg + "' (options start with --)";
      return std::nullopt;
    }
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const auto option = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return s.name == name; });
    if (option == specs.end()) {
      error = "unknown option '--" + name + "'";
      return std::nullopt;
    }
    if (!option->repeatable && !given.insert(name).second) {
      error = "--" + name + " is given more than once";
      return std::nullopt;
    }
    given.insert(name);
    std::string value;
    if (!option->takesValue) {
      if (equals != std::string::npos) {
        error = "--" + name + " takes no value";
        return std::nullopt;
      }
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
      value = args[++i];
    } else {
      error = "--" + name + " needs a value";
      return std::nullopt;
    }
    std::string why;
    if (!option->set(value, options, why)) {
      error = "--" + name + " " + why;
      return std::nullopt;
    }
  }
  if (options.mode == Mode::kHelp) return options;
  if (!CheckTogether(options, given, error)) return std::nullopt;
  return options;
}

const char* Usage() {
  return "usage: ostrel-capture [options]\n"
         "  Plugs a simulated capture board into the emulated machine, loads the ostrel driver, captures from the\n"
         "  board's filters as an application does, and writes a .y4m per stream, a PNG contact sheet and a summary.\n"
         "  With no options: a two-input family-1 board, input 1 at the board's default input (1920x1080p60) and\n"
         "  input 2 without signal; YUY2 1920x1080 at 60 from both inputs and NV12 1280x720 from input 1's preview\n"
         "  pin, for 3 seconds.\n"
         "\n"
         "Board:\n"
         "  --family=N           board family 1 to 9: its first hardware ID, but\n"
         "                       --family=3 plugs family 3's four-input board, 1302, with input 1 interlaced\n"
         "                       720x480i60 (720x240 fields), input 2 720x576p50, input 3 without signal, input 4\n"
         "                       the board's default 720x480p60, and an NV12 640x480 preview (family 3 offers\n"
         "                       nothing larger than 720x576); --family=4 plugs 1401 with both inputs at\n"
         "                       1920x1080p60; --family=5 plugs the four-input 1501 in the 12bit transport, in\n"
         "                       which a 3840x2160 frame fits an input's share of the board's memory (in yuy2\n"
         "                       the driver shows no signal for it), with input 1 3840x2160p30, input 2\n"
         "                       1920x1080p60, input 3 1920x1080i60 and input 4 without signal; --family=6\n"
         "                       plugs the eight-input 1601 with inputs 1920x1080p60, 1920x1080i60, none,\n"
         "                       1280x720p60, 1920x1200p60, 1024x768p60, 720x576p50 and 1280x1024p60;\n"
         "                       --family=7 plugs 1701 at a fixed frame rate with inputs 1920x1080p60,\n"
         "                       1920x1080i60, none, 1280x720p60, 800x600p60, 1024x768p60, 720x576p50 and\n"
         "                       1920x1080p30; --family=8 plugs 1801 with inputs 1920x1080p60, 1920x1080i60, none,\n"
         "                       1280x720p60, 720x576p50, 640x480p60, 720x480p60 and 800x600p60; --family=9\n"
         "                       plugs the four-input 1901 with inputs 1920x1080p60, 1920x1080i60, none and\n"
         "                       1280x720p60\n"
         "  --hardware-id=ID     PCI device ID: 1101, 1E7B:1101 or PCI\\VEN_1E7B&DEV_1101 (default 1101, two inputs)\n"
         "  --transport=T        the board's transport: yuy2, 12bit or 10bit (default yuy2; 12bit with --family=5)\n"
         "  --settings=N         the capture settings value (TesselSettings) saved for the board before capturing, the\n"
         "                       sum of: 1 fixed frame rate, 4 the input's format listed first, 2 the MFT camera\n"
         "                       option (Tessel stores it; the driver does not read it, and no board offers MFT).\n"
         "                       Unsaved, the driver's default is 2 (7 on family 3). A value with any other bit is\n"
         "                       invalid: the driver ignores it and uses its default. Both are warned about.\n"
         "Inputs (N is 1 to 8):\n"
         "  --inputN=INPUT       WIDTHxHEIGHT then p or i then the rate, e.g. 1920x1080p60 or 1920x1080i60 (HEIGHT is\n"
         "                       the frame's lines, the rate fields a second when interlaced); ',hdcp' marks protected\n"
         "                       content; or nosignal (default: input 1 the board's default input, the others\n"
         "                       nosignal; with --family=3 to 9 as said there)\n"
         "  --inputN-change=TIME:INPUT\n"
         "                       the input changes TIME after the capture starts, e.g. 2s:1280x720p60 (repeatable)\n"
         "Streams:\n"
         "  --format=F           yuy2, nv12, rgb32 or rgb24 for every input's capture pin (default yuy2)\n"
         "  --size=WxH           the capture size (default: the input's where the pin offers it, else the pin's first)\n"
         "  --rate=FPS           frames per second, e.g. 60 or 59.94 (default: the input's where offered, else the\n"
         "                       first offered at that size)\n"
         "  --preview=F:WxH[@FPS] input 1's preview pin (default nv12:1280x720; nv12:640x480 on families 3 and 8;\n"
         "                       none on families 6 and 7, whose filters have no preview pin), or none\n"
         "  --duration=TIME      how long to capture, e.g. 3s or 500ms (default 3s)\n"
         "Output:\n"
         "  --output=DIR         the folder for the files, created if missing (default capture-output)\n"
         "  --every=N            put every Nth delivered frame into the .y4m files (default 6)\n"
         "  --quiet              no progress and no summary on the terminal (the files are still written); with\n"
         "                       --list-boards, no driver debug output\n"
         "  --driver-log         print the driver's debug output after the summary\n"
         "Other:\n"
         "  --list-boards        plug one board of every hardware ID and one unsupported board, and print which\n"
         "                       board family bound each\n"
         "  --help               this text\n"
         "Exit codes: 0 done, 1 the capture failed (a file could not be written, reads failed), 2 a bad option or\n"
         "folder, 128 + the signal when SIGINT or SIGTERM ended the capture early. The files written and the summary\n"
         "are whole in every case.\n";
}

}  // namespace capture_tool
