// The row-kind switches: plain zero-initialised flags read once per plane call, and the processor's answer.
#include "driver/lib/imaging/row_path.h"

#include "driver/lib/imaging/cpu_features.h"

namespace imaging {

namespace {
constinit bool g_useReferenceRows = false;
constinit bool g_limitToSse2Rows = false;

// 0 before the first read, then 1 without AVX2 and 2 with it. The kernel has no thread-safe statics; two first
// reads racing both store the same answer.
constinit int g_avx2Answer = 0;
}  // namespace

void ImagingUseReferenceRows(bool useReference) { g_useReferenceRows = useReference; }

bool ImagingReferenceRowsForced() { return g_useReferenceRows; }

void ImagingLimitToSse2Rows(bool limit) { g_limitToSse2Rows = limit; }

bool ImagingAvx2Available() {
  int answer = __atomic_load_n(&g_avx2Answer, __ATOMIC_RELAXED);
  if (answer == 0) {
    answer = CpuRunsAvx2() ? 2 : 1;
    __atomic_store_n(&g_avx2Answer, answer, __ATOMIC_RELAXED);
  }
  return answer == 2;
}

RowKind ImagingFastestRowKind() {
  if (g_useReferenceRows) return RowKind::Reference;
  if (g_limitToSse2Rows || !ImagingAvx2Available()) return RowKind::Sse2;
  return RowKind::Avx2;
}

}  // namespace imaging
