// Publishing a family-2 board's capture filters: filter number n = channel + board index x channels, shown as n + 1
// in the names; the device side removes the factories again at stop.
#include "driver/families/f2/filter_factories.h"

#include "driver/families/f2/audio/audio_descriptors.h"
#include "driver/families/f2/video/video_filter.h"

namespace family2 {
namespace {

constexpr ULONG kMaxFilterNumber = 16;

// Every video filter takes entry `ch` of the video set (always 0: one input), the audio filter entry n of its set.
NTSTATUS CreateChannelFilters(Device* device, ULONG ch) {
  const ULONG n = ch + device->m_nBoardIndex * device->m_nVideoChannels;
  if (n >= kMaxFilterNumber) return STATUS_UNSUCCESSFUL;
  const NTSTATUS status = forms::CreateNamedFilterFactory(device->m_pKsDevice, &VideoFilterDescriptors[ch],
                                                          L"HDVideo%d", n + 1, &device->m_pVideoFactory[ch]);
  if (!NT_SUCCESS(status)) return status;
  return forms::CreateNamedFilterFactory(device->m_pKsDevice, &AudioFilterDescriptors[n], L"HDAudio%d", n + 1,
                                         &device->m_pAudioFactory[ch]);
}

NTSTATUS CreateLineInFilter(Device* device, ULONG index) {
  const ULONG n = index + device->m_nBoardIndex * device->m_nLineIn;
  if (n >= kLineInFilterCount) return STATUS_UNSUCCESSFUL;
  return forms::CreateNamedFilterFactory(device->m_pKsDevice, &LineInFilterDescriptors[n], L"LineIn%d", n + 1,
                                         &device->m_pAudioFactory[kLineInIndex + index]);
}

}  // namespace

NTSTATUS CreateFilterFactories(Device* device) {
  NTSTATUS status = STATUS_SUCCESS;
  KsAcquireDevice(device->m_pKsDevice);
  for (ULONG ch = 0; ch < device->m_nVideoChannels && NT_SUCCESS(status); ++ch)
    status = CreateChannelFilters(device, ch);
  if (NT_SUCCESS(status) && device->m_nLineIn > 0) status = CreateLineInFilter(device, 0);
  KsReleaseDevice(device->m_pKsDevice);
  return status;
}

}  // namespace family2
