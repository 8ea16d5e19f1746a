// The folder a run writes into: made if missing, refused when the path is something other than a folder, and the
// only place the tool writes: file names are the tool's own, and an existing entry of that name that is not a plain
// file (a link, a folder) is refused rather than followed.
#pragma once

#include <optional>
#include <string>

namespace capture_tool {

class OutputFolder {
 public:
  // Creates the folder (and its parents) when missing.
  static std::optional<OutputFolder> Prepare(const std::string& path, std::string& error);

  // The path for a file called `name` (letters, digits, '-', '_' and '.' only, not starting with '.'); empty with
  // `error` set when the name is unfit or the entry exists and is not a plain file.
  std::optional<std::string> FilePath(const std::string& name, std::string& error) const;
  const std::string& Path() const { return path_; }

 private:
  explicit OutputFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// Writes `bytes` to `path` whole; false with `error` set otherwise.
bool WriteWholeFile(const std::string& path, const void* bytes, size_t size, std::string& error);

}  // namespace capture_tool
