// Helpers of the imaging tests: buffers fenced by inaccessible pages, random frames, and the row-path switch.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace imaging_test {

// A buffer with an inaccessible page on each side, so that any byte read or written outside it faults.
// Placed against the trailing page (End) or the leading one (Start).
class GuardedBuffer {
 public:
  enum class Align { End, Start };
  explicit GuardedBuffer(size_t size, Align align = Align::End);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  void Fill(uint8_t value);
  void CopyFrom(const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(data_, data_ + size_); }

 private:
  uint8_t* mapping_ = nullptr;
  size_t mappingSize_ = 0;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Deterministic bytes for a seed.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed);

// Fills with a position-dependent pattern, so that a stray write or a shifted copy shows.
void FillPattern(uint8_t* bytes, size_t size, uint8_t salt);

// Runs the library on its reference rows while alive.
class ReferenceRows {
 public:
  ReferenceRows();
  ~ReferenceRows();
};

// The row paths, for tests that must hold on each: Fast is the kind the library chooses on this machine; Sse2 and
// Avx2 name one fast kind each.
enum class RowPath { Reference, Fast, Sse2, Avx2 };
const char* RowPathName(RowPath path);
void UseRowPath(RowPath path);
// The fast kinds this machine runs: SSE2, and AVX2 where the processor and the system have it.
std::vector<RowPath> FastRowPathsHere();

}  // namespace imaging_test
