// Publishing a family-3 board's capture filters through the shared numbering: video filter ch takes video descriptor
// ch; on the model with embedded audio the audio filter takes entry n of the audio set, whose entries all name audio
// channel 0 (with two bits of board index and one input, n never passes the set's four entries); no model has a line
// input. The device side removes the factories again at stop.
#include "driver/families/f3/filter_factories.h"

#include "driver/families/f3/audio/audio_descriptors.h"
#include "driver/families/f3/video/video_filter.h"

namespace family3 {
namespace {

struct Filters {
  static const KSFILTER_DESCRIPTOR* Video(ULONG ch) { return &VideoFilterDescriptors[ch]; }
  static bool HasEmbeddedAudio(const Device* device) { return device->m_bHasAudio != 0; }
  static const KSFILTER_DESCRIPTOR* EmbeddedAudio(const Device*, ULONG n) {
    return n < kAudioFilterCount ? &AudioFilterDescriptors[n] : nullptr;
  }
  static const KSFILTER_DESCRIPTOR* LineIn(ULONG) { return nullptr; }
};

}  // namespace

NTSTATUS CreateFilterFactories(Device* device) {
  return forms::CreateCaptureFilterFactories<Description, Filters>(device);
}

}  // namespace family3
