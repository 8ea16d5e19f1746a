// The system timer resolution requests drivers hold (ExSetTimerResolution), for tests that check they are paired.
#pragma once

namespace platform {

// Requests made with ExSetTimerResolution(..., TRUE) and not yet released.
int OutstandingTimerResolutionRequests();

}  // namespace platform
