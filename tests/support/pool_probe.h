// The machine's outstanding pool, read from the application side: a refused request must leave the pool as it
// found it. Plain types only, as capture_rig.h.
#pragma once

#include <cstddef>
#include <string>

namespace test_rig {

struct PoolInUse {
  size_t blocks = 0;
  size_t bytes = 0;
  bool operator==(const PoolInUse&) const = default;
};

// Every block allocated through Ex* and not yet freed, on the whole machine.
PoolInUse OutstandingPool();
// "3 blocks, 1234 bytes", for messages.
std::string Describe(const PoolInUse& pool);

}  // namespace test_rig
