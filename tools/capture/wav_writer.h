// RIFF WAVE files (.wav) of captured PCM audio: the 44-byte header of a plain PCM file, then the samples as the
// driver delivered them; the header's two sizes are filled in when the file is closed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/capture/output_file.h"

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

// Each WriteSamples call is written whole or not at all, and Close writes the sizes of what the file holds, also
// after a failed write: the file stays a valid WAVE file of the samples written.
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
  uint64_t DataBytes() const { return file_.Bytes() < kHeaderBytes ? 0 : file_.Bytes() - kHeaderBytes; }
  uint64_t Bytes() const { return file_.Bytes(); }
  const std::string& Error() const { return error_.empty() ? file_.Error() : error_; }

  static constexpr uint32_t kHeaderBytes = 44;

 private:
  PcmFormat format_;
  OutputFile file_;
  bool closed_ = false;
  std::string error_;  // the size limit; the file's own errors are its own
};

}  // namespace capture_tool
