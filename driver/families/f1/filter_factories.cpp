// Publishing a board's capture filters: per video input an "HDVideo%d" and an "HDAudio%d" factory, and a
// "LineIn%d" factory for a board's line input, numbered across boards by the board index. The device side removes
// them again at stop.
#include "driver/families/f1/filter_factories.h"

#include "driver/families/f1/audio/audio_descriptors.h"
#include "driver/families/f1/video/video_filter.h"

namespace family1 {
namespace {

constexpr ULONG kMaxFilterNumber = 16;

NTSTATUS CreateChannelFilters(Device* device, ULONG ch) {
  const ULONG n = ch + device->m_nVideoChannels * device->m_nBoardIndex;
  if (n >= kMaxFilterNumber) return STATUS_UNSUCCESSFUL;
  NTSTATUS status = forms::CreateNamedFilterFactory(device->m_pKsDevice, &VideoFilterDescriptors[ch], L"HDVideo%d",
                                                    n + 1, &device->m_pVideoFactory[ch]);
  if (!NT_SUCCESS(status)) return status;
  // Entry n of the audio set for this board's channel count; its component Version names audio channel ch.
  const KSFILTER_DESCRIPTOR* audio = AudioFilterDescriptorFor(device->m_nVideoChannels, n);
  if (audio == nullptr) return STATUS_UNSUCCESSFUL;
  return forms::CreateNamedFilterFactory(device->m_pKsDevice, audio, L"HDAudio%d", n + 1,
                                         &device->m_pAudioFactory[ch]);
}

NTSTATUS CreateLineInFilter(Device* device, ULONG i) {
  const ULONG m = device->m_nBoardIndex * device->m_nLineIn + i;
  if (m >= kLineInFilterCount) return STATUS_UNSUCCESSFUL;
  return forms::CreateNamedFilterFactory(device->m_pKsDevice, &LineInFilterDescriptors[m], L"LineIn%d", m + 1,
                                         &device->m_pAudioFactory[kLineInIndex + i]);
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

}  // namespace family1
