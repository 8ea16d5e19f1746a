// The machine's outstanding pool, read from the application side.
#include "tests/support/pool_probe.h"

#include "platform/kernel/pool.h"

namespace test_rig {

PoolInUse OutstandingPool() {
  PoolInUse inUse;
  for (const platform::PoolBlock& block : platform::OutstandingPool()) {
    ++inUse.blocks;
    inUse.bytes += block.bytes;
  }
  return inUse;
}

std::string Describe(const PoolInUse& pool) {
  return std::to_string(pool.blocks) + " blocks, " + std::to_string(pool.bytes) + " bytes";
}

}  // namespace test_rig
