// Publishing a family-4 board's capture filters through the shared numbering: video filter ch takes video descriptor
// ch; its input's audio filter takes entry n = ch + 2 x board index of the audio set, which names audio channel
// n mod 2, that is ch; the board has no line input. The device side removes the factories again at stop.
#include "driver/families/f4/filter_factories.h"

#include "driver/families/f4/audio/audio_descriptors.h"
#include "driver/families/f4/video/video_filter.h"

namespace family4 {

NTSTATUS CreateFilterFactories(Device* device) {
  using Filters = forms::EmbeddedAudioFilters<VideoFilterDescriptors, AudioFilterDescriptors>;
  return forms::CreateCaptureFilterFactories<Description, Filters>(device);
}

}  // namespace family4
