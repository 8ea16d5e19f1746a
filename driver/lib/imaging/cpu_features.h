// What the processor and the system let the imaging rows use beyond the SSE2 of every x86-64 processor.
#pragma once

namespace imaging {

// True when the processor has AVX2 and the system saves the YMM registers across switches (CPUID and XGETBV).
bool CpuRunsAvx2();

}  // namespace imaging
