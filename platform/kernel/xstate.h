// Machine-side view of the extended-state saves: how many the calling thread has made and not yet restored.
#pragma once

namespace platform {

int OpenExtendedStateSaves();

}  // namespace platform
