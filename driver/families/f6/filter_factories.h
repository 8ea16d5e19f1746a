// Publishing a family-6 board's capture filters through the shared numbering: with n = channel + 8 x board index,
// video filter ch takes entry ch of the family's eight video filter descriptors and its audio filter entry n of the
// 32-entry audio set, which names the embedded audio of channel n mod 8, so each "HDAudio%d" captures its own input's
// audio; no line input. The device side removes the factories again at stop.
#pragma once

#include "driver/families/f6/audio/audio_descriptors.h"
#include "driver/families/f6/device/device.h"
#include "driver/forms/device/filter_factories.h"

namespace family6 {

// An "HDVideo%d" and an "HDAudio%d" factory per video input, numbered across boards by the board index, the video
// filters from `VideoFilterSet` (the video side's eight descriptors); STATUS_UNSUCCESSFUL when one cannot be made.
template <auto& VideoFilterSet>
NTSTATUS CreateFilterFactories(Device* device) {
  using Filters = forms::EmbeddedAudioFilters<VideoFilterSet, AudioFilterDescriptors>;
  return forms::CreateCaptureFilterFactories<Description, Filters>(device);
}

}  // namespace family6
