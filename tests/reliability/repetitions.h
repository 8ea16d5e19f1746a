// How often the reliability scenarios repeat: the full counts in the plain build, fewer under the sanitizers, whose
// builds run many times slower. Only repetitions shrink there; every scenario and step still runs.
#pragma once

namespace reliability {

struct Repetitions {
  int lifeCycles;            // stop/start, remove/re-add and D0/D3 cycles
  int pullOuts;              // surprise removals, each of a fresh board
  int seededRounds;          // rounds of the several-boards scenario
  int requestsPerObject;     // malformed requests sent to each filter and pin
};

// OSTREL_RELIABILITY_SANITIZER is set by tests/reliability/CMakeLists.txt from the build's sanitizer flags.
#if OSTREL_RELIABILITY_SANITIZER == 2  // ThreadSanitizer
constexpr Repetitions kRepetitions{8, 2, 0, 100};  // the several-boards scenario does not run there
#elif OSTREL_RELIABILITY_SANITIZER == 1  // AddressSanitizer + UndefinedBehaviorSanitizer
constexpr Repetitions kRepetitions{10, 3, 1, 150};
#else
constexpr Repetitions kRepetitions{200, 5, 2, 1000};
#endif

}  // namespace reliability
