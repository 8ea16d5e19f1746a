// Preparing the output folder and naming the files in it.
#include "tools/capture/output_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>

namespace capture_tool {

namespace fs = std::filesystem;

namespace {

const char kSummaryName[] = "summary.txt";
const char kSummaryFirstLine[] = "ostrel-capture summary\n";

// Letters then digits, then `suffix`.
bool FilterNamed(const std::string& name, const std::string& suffix) {
  if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  const std::string stem = name.substr(0, name.size() - suffix.size());
  const size_t digits = stem.find_first_of("0123456789");
  return digits > 0 && digits != std::string::npos &&
         stem.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == digits &&
         stem.find_first_not_of("0123456789", digits) == std::string::npos;
}

bool StartsWithSummary(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char start[sizeof kSummaryFirstLine] = {};
  const size_t read = std::fread(start, 1, sizeof kSummaryFirstLine - 1, file);
  std::fclose(file);
  return read == sizeof kSummaryFirstLine - 1 && std::strcmp(start, kSummaryFirstLine) == 0;
}

}  // namespace

bool IsToolFileName(const std::string& name) {
  return name == kSummaryName || name == "contact-sheet.png" || FilterNamed(name, "-capture.y4m") ||
         FilterNamed(name, "-preview.y4m") || FilterNamed(name, ".wav");
}

std::optional<OutputFolder> OutputFolder::Prepare(const std::string& path, std::string& error) {
  std::error_code code;
  const fs::file_status status = fs::status(path, code);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) {
      error = "--output: '" + path + "' exists and is not a folder";
      return std::nullopt;
    }
    OutputFolder folder(path);
    std::vector<fs::path> earlier;
    for (fs::directory_iterator it(path, code), end; !code && it != end; it.increment(code))
      if (IsToolFileName(it->path().filename().string())) earlier.push_back(it->path());
    if (code) {
      error = "--output: cannot list the folder '" + path + "': " + code.message();
      return std::nullopt;
    }
    if (earlier.empty()) return folder;
    std::sort(earlier.begin(), earlier.end());
    std::string names;
    for (const fs::path& file : earlier) names += (names.empty() ? "" : ", ") + file.filename().string();
    const fs::path summary = fs::path(path) / kSummaryName;
    if (!fs::is_regular_file(fs::symlink_status(summary, code)) || !StartsWithSummary(summary)) {
      error = "--output: '" + path + "' holds " + names + ", named as this tool's files but without the summary of " +
              "an earlier run; remove them or choose another folder";
      return std::nullopt;
    }
    for (const fs::path& file : earlier) {
      if (!fs::is_regular_file(fs::symlink_status(file, code))) {
        error = "--output: '" + file.string() + "' is not a plain file; the tool will not remove or write through it";
        return std::nullopt;
      }
    }
    for (const fs::path& file : earlier) {
      if (!fs::remove(file, code)) {
        error = "--output: cannot remove the earlier run's " + file.string() + ": " + code.message();
        return std::nullopt;
      }
      folder.removed_.push_back(file.filename().string());
    }
    return folder;
  }
  if (!fs::create_directories(path, code) && code) {
    error = "--output: cannot create the folder '" + path + "': " + code.message();
    return std::nullopt;
  }
  return OutputFolder(path);
}

std::optional<std::string> OutputFolder::FilePath(const std::string& name, std::string& error) const {
  const bool fit = !name.empty() && name.front() != '.' &&
                   name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") ==
                       std::string::npos;
  if (!fit) {
    error = "'" + name + "' is not a file name the tool writes";
    return std::nullopt;
  }
  const fs::path path = fs::path(path_) / name;
  std::error_code code;
  const fs::file_status status = fs::symlink_status(path, code);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    error = "'" + path.string() + "' exists and is not a plain file; the tool will not write through it";
    return std::nullopt;
  }
  return path.string();
}

bool WriteWholeFile(const std::string& path, const void* bytes, size_t size, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes, 1, size, file) == size;
  const int savedErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = "writing " + path + " failed: " + std::strerror(written ? errno : savedErrno);
    return false;
  }
  return true;
}

}  // namespace capture_tool
