// Writing RIFF WAVE files.
#include "tools/capture/wav_writer.h"

#include <cerrno>
#include <cstring>

namespace capture_tool {
namespace {

// The largest data chunk whose RIFF size (data + 36) still fits 32 bits.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

// Little-endian fields at `at`, as RIFF stores them.
void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}
void PutTag(uint8_t* at, const char (&tag)[5]) { std::memcpy(at, tag, 4); }

}  // namespace

std::vector<uint8_t> WavHeader(const PcmFormat& format, uint32_t dataBytes) {
  std::vector<uint8_t> header(WavWriter::kHeaderBytes);
  uint8_t* at = header.data();
  PutTag(at + 0, "RIFF");
  Put32(at + 4, 36 + dataBytes);  // what follows this field
  PutTag(at + 8, "WAVE");
  PutTag(at + 12, "fmt ");
  Put32(at + 16, 16);
  Put16(at + 20, 1);  // PCM
  Put16(at + 22, format.channels);
  Put32(at + 24, format.sampleRate);
  Put32(at + 28, format.sampleRate * format.BlockAlign());  // bytes per second
  Put16(at + 32, static_cast<uint16_t>(format.BlockAlign()));
  Put16(at + 34, format.bitsPerSample);
  PutTag(at + 36, "data");
  Put32(at + 40, dataBytes);
  return header;
}

WavWriter::WavWriter(const std::string& path, const PcmFormat& format) : path_(path), format_(format) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error_ = "cannot create " + path + ": " + std::strerror(errno);
    return;
  }
  const std::vector<uint8_t> header = WavHeader(format, 0);  // the sizes follow at Close
  Write(header.data(), header.size());
}

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Write(const void* data, size_t size) {
  if (!error_.empty()) return false;
  if (std::fwrite(data, 1, size, file_) != size) {
    error_ = "writing " + path_ + " failed: " + std::strerror(errno);
    return false;
  }
  return true;
}

bool WavWriter::WriteSamples(const uint8_t* data, size_t bytes) {
  if (!error_.empty()) return false;
  if (dataBytes_ + bytes > kMaxDataBytes) {
    error_ = path_ + " reached the 4 GiB limit of a WAVE file";
    return false;
  }
  if (!Write(data, bytes)) return false;
  dataBytes_ += bytes;
  return true;
}

bool WavWriter::Close() {
  if (file_ == nullptr) return error_.empty();
  if (error_.empty()) {
    const std::vector<uint8_t> header = WavHeader(format_, static_cast<uint32_t>(dataBytes_));
    if (std::fseek(file_, 0, SEEK_SET) != 0) error_ = "writing " + path_ + " failed: " + std::strerror(errno);
    else Write(header.data(), header.size());
  }
  if (std::fclose(file_) != 0 && error_.empty()) error_ = "writing " + path_ + " failed: " + std::strerror(errno);
  file_ = nullptr;
  return error_.empty();
}

}  // namespace capture_tool
