// Publishing a family-2 board's capture filters through the shared numbering: every video filter takes entry `ch` of
// the video set (always 0: one input), the audio filter entry n of its set, the line-in filter entry m of its set.
// The device side removes the factories again at stop.
#include "driver/families/f2/filter_factories.h"

#include "driver/families/f2/audio/audio_descriptors.h"
#include "driver/families/f2/video/video_filter.h"

namespace family2 {
namespace {

struct Filters {
  static const KSFILTER_DESCRIPTOR* Video(ULONG ch) { return &VideoFilterDescriptors[ch]; }
  static bool HasEmbeddedAudio(const Device*) { return true; }
  static const KSFILTER_DESCRIPTOR* EmbeddedAudio(const Device*, ULONG n) {
    return n < kAudioFilterCount ? &AudioFilterDescriptors[n] : nullptr;
  }
  static const KSFILTER_DESCRIPTOR* LineIn(ULONG m) {
    return m < kLineInFilterCount ? &LineInFilterDescriptors[m] : nullptr;
  }
};

}  // namespace

NTSTATUS CreateFilterFactories(Device* device) {
  return forms::CreateCaptureFilterFactories<Description, Filters>(device);
}

}  // namespace family2
