// Guarded buffers, random frames and the row-path switch for the imaging tests.
#include "tests/imaging/imaging_test_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <random>

#include "driver/lib/imaging/row_path.h"

namespace imaging_test {

namespace {

// Test buffers are carved from a mapping that starts wholly inaccessible; only the inner pages are
// opened, so the first and last stay as fences. Byte generators depend on their arguments alone,
// which lets a failing case be repeated. The row-path functions set switches inside the library
// that outlast the call, so a test that picks a path must put Fast back. A setup error aborts the
// run instead of failing one test.
[[noreturn]] void Fail(const char* what) {
  fprintf(stderr, "imaging test support: %s\n", what);
  abort();
}

}  // namespace

GuardedBuffer::GuardedBuffer(size_t size, Align align) : size_(size) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t dataPages = (size + page - 1) / page;
  mappingSize_ = (dataPages + 2) * page;
  void* mapping = mmap(nullptr, mappingSize_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) Fail("mmap failed");
  mapping_ = static_cast<uint8_t*>(mapping);
  if (dataPages != 0 && mprotect(mapping_ + page, dataPages * page, PROT_READ | PROT_WRITE) != 0) {
    Fail("mprotect failed");
  }
  // With End, 100 bytes on 4096-byte pages start at offset 4096 + 4096 - 100 = 8092, so the first
  // byte past them faults, while the 3996 bytes before them stay writable.
  data_ = align == Align::End ? mapping_ + page + dataPages * page - size : mapping_ + page;
}

GuardedBuffer::~GuardedBuffer() { munmap(mapping_, mappingSize_); }

void GuardedBuffer::Fill(uint8_t value) { memset(data_, value, size_); }

void GuardedBuffer::CopyFrom(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != size_) Fail("copy of the wrong size");
  if (size_ != 0) memcpy(data_, bytes.data(), size_);
}

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(size);
  size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    const uint32_t v = generator();
    memcpy(&bytes[i], &v, 4);
  }
  for (; i < size; ++i) bytes[i] = static_cast<uint8_t>(generator());
  return bytes;
}

void FillPattern(uint8_t* bytes, size_t size, uint8_t salt) {
  // i * 131 repeats every 256 bytes, so the second term shifts each block by 7: with salt 90, byte
  // 0 is 90 and byte 256 is 97.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 8) * 7 + salt);
}

ReferenceRows::ReferenceRows() { imaging::ImagingUseReferenceRows(true); }
ReferenceRows::~ReferenceRows() { imaging::ImagingUseReferenceRows(false); }

const char* RowPathName(RowPath path) {
  switch (path) {
    case RowPath::Reference: return "reference";
    case RowPath::Sse2: return "SSE2";
    case RowPath::Avx2: return "AVX2";
    case RowPath::Fast: break;
  }
  return "fast";
}

void UseRowPath(RowPath path) {
  // Both switches are written on each call, so nothing of an earlier choice remains.
  imaging::ImagingUseReferenceRows(path == RowPath::Reference);
  imaging::ImagingLimitToSse2Rows(path == RowPath::Sse2);
}

std::vector<RowPath> FastRowPathsHere() {
  std::vector<RowPath> paths{RowPath::Sse2};
  if (imaging::ImagingAvx2Available()) paths.push_back(RowPath::Avx2);
  return paths;
}

}  // namespace imaging_test
