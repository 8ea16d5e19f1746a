// Harness knobs of the application side's interface enumeration: plain types, for tests of either wchar_t width.
#pragma once

#include <cstdint>

namespace platform::user {

// The next SetupDiGetClassDevsW fails with the Win32 error `error`.
void FailNextDeviceInfoSet(uint32_t error);
// Interface sets list the interfaces in the reverse of their registration order while `reversed` holds (Windows
// promises no order; applications must not rely on one).
void ReverseInterfaceOrder(bool reversed);

}  // namespace platform::user
