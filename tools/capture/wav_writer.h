// RIFF WAVE files (.wav) of captured PCM audio: the 44-byte header of a plain PCM file, then the samples as the
// driver delivered them; the header's two sizes are filled in when the file is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace capture_tool {

struct PcmFormat {
  uint16_t channels;
  uint32_t sampleRate;     // frames per second
  uint16_t bitsPerSample;
  uint32_t BlockAlign() const { return channels * (bitsPerSample / 8u); }  // bytes of one frame
};

// The header of a file holding `dataBytes` of samples: "RIFF" size "WAVE", a 16-byte "fmt " chunk (format 1, PCM)
// and the "data" chunk's header.
std::vector<uint8_t> WavHeader(const PcmFormat& format, uint32_t dataBytes);

class WavWriter {
 public:
  WavWriter(const std::string& path, const PcmFormat& format);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Appends samples; false (with Error()) once a write failed or the file would pass the format's 4 GiB limit.
  bool WriteSamples(const uint8_t* data, size_t bytes);
  // Writes the final sizes and closes the file; false when it could not be written whole.
  bool Close();

  const PcmFormat& Format() const { return format_; }
  uint64_t DataBytes() const { return dataBytes_; }
  uint64_t Bytes() const { return dataBytes_ + kHeaderBytes; }
  const std::string& Error() const { return error_; }

  static constexpr uint32_t kHeaderBytes = 44;

 private:
  bool Write(const void* data, size_t size);

  std::string path_;
  PcmFormat format_;
  std::FILE* file_ = nullptr;
  uint64_t dataBytes_ = 0;
  std::string error_;
};

}  // namespace capture_tool
