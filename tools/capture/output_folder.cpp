// Preparing the output folder and naming the files in it.
#include "tools/capture/output_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace capture_tool {

namespace fs = std::filesystem;

std::optional<OutputFolder> OutputFolder::Prepare(const std::string& path, std::string& error) {
  std::error_code code;
  const fs::file_status status = fs::status(path, code);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) {
      error = "--output: '" + path + "' exists and is not a folder";
      return std::nullopt;
    }
    return OutputFolder(path);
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
