// Benchmarks of the video processing library and of whole frame fills, each against a memcpy of its larger frame
// and, where libyuv has one, against libyuv's equivalent.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/fill_cases.h"
#include "bench/library_cases.h"
#include "bench/libyuv_counterparts.h"
#include "bench/timed_case.h"
#include "driver/lib/imaging/row_path.h"

int main(int argc, char** argv) {
  using namespace imaging_bench;
  // OSTREL_IMAGING_REFERENCE=1 runs the reference rows instead of the fast ones; OSTREL_IMAGING_SSE2=1 keeps the
  // fast rows to SSE2 where the library would choose AVX2. Otherwise the cases time what the library chooses.
  const char* reference = getenv("OSTREL_IMAGING_REFERENCE");
  imaging::ImagingUseReferenceRows(reference != nullptr && strcmp(reference, "1") == 0);
  const char* sse2 = getenv("OSTREL_IMAGING_SSE2");
  imaging::ImagingLimitToSse2Rows(sse2 != nullptr && strcmp(sse2, "1") == 0);
  const imaging::RowKind kind = imaging::ImagingFastestRowKind();
  benchmark::AddCustomContext("imaging_rows", kind == imaging::RowKind::Reference ? "reference"
                                              : kind == imaging::RowKind::Sse2    ? "SSE2"
                                                                                  : "AVX2");
  benchmark::AddCustomContext("libyuv", LibyuvVersion());

  std::vector<TimedCase> cases = LibraryCases();
  for (TimedCase& fill : FillCases()) cases.push_back(std::move(fill));
  std::vector<size_t> yardsticks;
  for (const TimedCase& c : cases) {
    benchmark::RegisterBenchmark(c.name.c_str(), [c](benchmark::State& state) {
      RunTimedCase(state, c);
    })->Unit(benchmark::kMillisecond);
    yardsticks.push_back(c.bytes);
  }
  std::sort(yardsticks.begin(), yardsticks.end());
  yardsticks.erase(std::unique(yardsticks.begin(), yardsticks.end()), yardsticks.end());
  for (size_t bytes : yardsticks) {
    benchmark::RegisterBenchmark(("memcpy/" + std::to_string(bytes)).c_str(), [bytes](benchmark::State& state) {
      RunMemcpy(state, bytes);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
