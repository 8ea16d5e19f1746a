// The picture rate the tests' simulated inputs run at. Under ThreadSanitizer every copy is many times slower, and a
// work item that cannot copy a part before the next one lands drops the frame by design: inputs there run at a low
// rate so that frames still arrive.
#pragma once

#include <cstdint>

namespace test_support {

constexpr uint32_t InputRate(uint32_t rate) {
#if defined(__SANITIZE_THREAD__)
  return rate > 6 ? 6 : rate;
#else
  return rate;
#endif
}

}  // namespace test_support
