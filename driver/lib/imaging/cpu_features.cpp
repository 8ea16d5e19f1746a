// CPUID and XGETBV read for AVX2; the reads are cheap and give the same answer every time, so nothing is cached here.
#include "driver/lib/imaging/cpu_features.h"

#include <cpuid.h>
#include <stdint.h>

namespace imaging {

namespace {

// CPUID leaf 1 ECX: OSXSAVE (the system enabled XSAVE, so XGETBV may run) and AVX; leaf 7 EBX: AVX2.
constexpr unsigned kLeaf1Osxsave = 1u << 27;
constexpr unsigned kLeaf1Avx = 1u << 28;
constexpr unsigned kLeaf7Avx2 = 1u << 5;
// XCR0 bits 1 and 2: the system saves the SSE and the upper YMM halves.
constexpr uint64_t kXcr0SseAndYmm = (1u << 1) | (1u << 2);

// Written as the instruction so that this file needs no -mxsave.
uint64_t ReadXcr0() {
  uint32_t low, high;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (static_cast<uint64_t>(high) << 32) | low;
}

}  // namespace

bool CpuRunsAvx2() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  if ((ecx & (kLeaf1Osxsave | kLeaf1Avx)) != (kLeaf1Osxsave | kLeaf1Avx)) return false;
  if ((ReadXcr0() & kXcr0SseAndYmm) != kXcr0SseAndYmm) return false;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return (ebx & kLeaf7Avx2) != 0;
}

}  // namespace imaging
