// Publishing a family-5 board's capture filters through the shared numbering: with n = channel + 4 x board index,
// video filter ch takes video descriptor ch and its audio filter entry n of the 16-entry audio set, which names the
// embedded audio of channel n mod 4, so each "HDAudio%d" captures its own input's audio; no line input. The device
// side removes the factories again at stop.
#include "driver/families/f5/filter_factories.h"

#include "driver/families/f5/audio/audio_descriptors.h"
#include "driver/families/f5/video/video_filter.h"

namespace family5 {

NTSTATUS CreateFilterFactories(Device* device) {
  using Filters = forms::EmbeddedAudioFilters<VideoFilterDescriptors, AudioFilterDescriptors>;
  return forms::CreateCaptureFilterFactories<Description, Filters>(device);
}

}  // namespace family5
