// Publishing a family-3 board's capture filters: filter number n = channel + board index x channels, shown as n + 1
// in the names; the device side removes the factories again at stop.
#include "driver/families/f3/filter_factories.h"

#include "driver/families/f3/audio/audio_descriptors.h"
#include "driver/families/f3/video/video_filter.h"

namespace family3 {
namespace {

// Video filter ch takes video descriptor ch; the embedded audio filter takes entry n of the audio set, whose entries
// all name audio channel 0. With two bits of board index and one input, n never passes the set's four entries.
NTSTATUS CreateChannelFilters(Device* device, ULONG ch) {
  const ULONG n = ch + device->m_nVideoChannels * device->m_nBoardIndex;
  const NTSTATUS status = forms::CreateNamedFilterFactory(device->m_pKsDevice, &VideoFilterDescriptors[ch],
                                                          L"HDVideo%d", n + 1, &device->m_pVideoFactory[ch]);
  if (!NT_SUCCESS(status) || device->m_bHasAudio == 0) return status;
  if (n >= kAudioFilterCount) return STATUS_UNSUCCESSFUL;
  return forms::CreateNamedFilterFactory(device->m_pKsDevice, &AudioFilterDescriptors[n], L"HDAudio%d", n + 1,
                                         &device->m_pAudioFactory[ch]);
}

}  // namespace

NTSTATUS CreateFilterFactories(Device* device) {
  NTSTATUS status = STATUS_SUCCESS;
  KsAcquireDevice(device->m_pKsDevice);
  for (ULONG ch = 0; ch < device->m_nVideoChannels && NT_SUCCESS(status); ++ch)
    status = CreateChannelFilters(device, ch);
  KsReleaseDevice(device->m_pKsDevice);
  return status;
}

}  // namespace family3
