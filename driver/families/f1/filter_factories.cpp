// Publishing a board's capture filters through the shared numbering: per video input an "HDVideo%d" and an
// "HDAudio%d" factory, and a "LineIn%d" factory for a board's line input. The device side removes them again at stop.
#include "driver/families/f1/filter_factories.h"

#include "driver/families/f1/audio/audio_descriptors.h"
#include "driver/families/f1/video/video_filter.h"

namespace family1 {
namespace {

struct Filters {
  static const KSFILTER_DESCRIPTOR* Video(ULONG ch) { return &VideoFilterDescriptors[ch]; }
  static bool HasEmbeddedAudio(const Device*) { return true; }
  // Entry n of the audio set for the board's channel count; its component Version names audio channel ch.
  static const KSFILTER_DESCRIPTOR* EmbeddedAudio(const Device* device, ULONG n) {
    return AudioFilterDescriptorFor(device->m_nVideoChannels, n);
  }
  static const KSFILTER_DESCRIPTOR* LineIn(ULONG m) {
    return m < kLineInFilterCount ? &LineInFilterDescriptors[m] : nullptr;
  }
};

}  // namespace

NTSTATUS CreateFilterFactories(Device* device) {
  return forms::CreateCaptureFilterFactories<Description, Filters>(device);
}

}  // namespace family1
