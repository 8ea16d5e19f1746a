// Writing RIFF WAVE files.
#include "tools/capture/wav_writer.h"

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

WavWriter::WavWriter(const std::string& path, const PcmFormat& format) : format_(format), file_(path) {
  const std::vector<uint8_t> header = WavHeader(format, 0);  // the sizes follow at Close
  file_.Append(header.data(), header.size());
}

WavWriter::~WavWriter() { Close(); }

bool WavWriter::WriteSamples(const uint8_t* data, size_t bytes) {
  if (!Error().empty()) return false;
  if (DataBytes() + bytes > kMaxDataBytes) {
    error_ = file_.Path() + " reached the 4 GiB limit of a WAVE file";
    return false;
  }
  return file_.Append(data, bytes);
}

bool WavWriter::Close() {
  if (closed_) return Error().empty();
  closed_ = true;
  if (file_.Bytes() >= kHeaderBytes) {
    const std::vector<uint8_t> header = WavHeader(format_, static_cast<uint32_t>(DataBytes()));
    file_.Overwrite(0, header.data(), header.size());
  }
  file_.Close();
  return Error().empty();
}

}  // namespace capture_tool
