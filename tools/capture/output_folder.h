// The folder a run writes into: made if missing, refused when the path is something other than a folder, and the
// only place the tool writes: file names are the tool's own, and an existing entry of that name that is not a plain
// file (a link, a folder) is refused rather than followed. A folder that holds an earlier run's files is cleared of
// them first, so that no file of that run passes for one of this run; files of other names are left alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace capture_tool {

class OutputFolder {
 public:
  // Creates the folder (and its parents) when missing. Removes the files an earlier run wrote (names the tool writes,
  // beside that run's summary); refuses a folder with such names but no summary of the tool's, whose files may be
  // someone else's.
  static std::optional<OutputFolder> Prepare(const std::string& path, std::string& error);

  // The earlier run's files that Prepare removed.
  const std::vector<std::string>& Removed() const { return removed_; }

  // The path for a file called `name` (letters, digits, '-', '_' and '.' only, not starting with '.'); empty with
  // `error` set when the name is unfit or the entry exists and is not a plain file.
  std::optional<std::string> FilePath(const std::string& name, std::string& error) const;
  const std::string& Path() const { return path_; }

 private:
  explicit OutputFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
  std::vector<std::string> removed_;
};

// Whether `name` is one the tool writes into the folder: summary.txt, contact-sheet.png, NAMEn-capture.y4m,
// NAMEn-preview.y4m and NAMEn.wav for a filter name of letters and a number.
bool IsToolFileName(const std::string& name);

// Writes `bytes` to `path` whole; false with `error` set otherwise.
bool WriteWholeFile(const std::string& path, const void* bytes, size_t size, std::string& error);

}  // namespace capture_tool
