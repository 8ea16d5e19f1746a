// Appending whole records to a file and cutting off a record the disk took only in part.
#include "tools/capture/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace capture_tool {

OutputFile::OutputFile(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) error_ = "cannot create " + path + ": " + std::strerror(errno);
}

OutputFile::~OutputFile() { Close(); }

void OutputFile::Fail(const std::string& what, int error) {
  if (error_.empty()) error_ = what + " " + path_ + " failed: " + std::strerror(error);
}

bool OutputFile::WriteAll(const void* data, size_t size) {
  const auto* at = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd_, at, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      Fail("writing", written < 0 ? errno : ENOSPC);
      return false;
    }
    at += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool OutputFile::Append(const void* first, size_t firstBytes, const void* second, size_t secondBytes) {
  if (fd_ < 0 || !error_.empty()) return false;
  if (WriteAll(first, firstBytes) && (secondBytes == 0 || WriteAll(second, secondBytes))) {
    bytes_ += firstBytes + secondBytes;
    return true;
  }
  // Cut the part of the record that did reach the file, and put the offset back for the header rewrites.
  if (::ftruncate(fd_, static_cast<off_t>(bytes_)) != 0 || ::lseek(fd_, static_cast<off_t>(bytes_), SEEK_SET) < 0)
    error_ += "; and cutting it back to " + std::to_string(bytes_) + " bytes failed: " + std::strerror(errno);
  return false;
}

bool OutputFile::Overwrite(uint64_t offset, const void* data, size_t size) {
  if (fd_ < 0 || offset + size > bytes_) return false;
  const auto* at = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = ::pwrite(fd_, at, size, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      Fail("rewriting the header of", written < 0 ? errno : ENOSPC);
      return false;
    }
    at += written;
    offset += static_cast<uint64_t>(written);
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool OutputFile::Close() {
  if (fd_ >= 0) {
    if (::close(fd_) != 0) Fail("closing", errno);
    fd_ = -1;
  }
  return error_.empty();
}

}  // namespace capture_tool
