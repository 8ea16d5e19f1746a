// A file written in whole records: a record that cannot be written whole (the disk is full) is cut off again, so the
// file always ends at a record boundary and Bytes() is what it holds. After a failure nothing more is appended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace capture_tool {

class OutputFile {
 public:
  // Creates the file, or empties an existing one.
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends one record made of two pieces (the second may be empty); false with Error() set when it was not written.
  bool Append(const void* first, size_t firstBytes, const void* second = nullptr, size_t secondBytes = 0);
  // Rewrites bytes the file already holds (a header whose values are known at the end); works after a failed append.
  bool Overwrite(uint64_t offset, const void* data, size_t size);
  // False when the file was not written whole.
  bool Close();

  uint64_t Bytes() const { return bytes_; }
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  bool WriteAll(const void* data, size_t size);
  void Fail(const std::string& what, int error);

  std::string path_;
  int fd_ = -1;
  uint64_t bytes_ = 0;
  std::string error_;
};

}  // namespace capture_tool
