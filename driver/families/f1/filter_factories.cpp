// Publishing a board's capture filters: per video input an "HDVideo%d" and an "HDAudio%d" factory, and a
// "LineIn%d" factory for a board's line input, numbered across boards by the board index; and removing them again
// at stop.
#include "driver/families/f1/audio/audio_descriptors.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/video/video_filter.h"

#include <ntstrsafe.h>

namespace family1 {
namespace {

constexpr ULONG kMaxFilterNumber = 16;
constexpr size_t kNameBytes = 256;

// A factory named `format` with `number`; STATUS_UNSUCCESSFUL when the name or the factory cannot be made.
NTSTATUS CreateNamedFactory(PKSDEVICE device, const KSFILTER_DESCRIPTOR* descriptor, PCWSTR format, ULONG number,
                            PKSFILTERFACTORY* factory) {
  WCHAR name[kNameBytes / sizeof(WCHAR)];
  if (!NT_SUCCESS(RtlStringCbPrintfW(name, sizeof name, format, number))) return STATUS_UNSUCCESSFUL;
  NTSTATUS status = KsCreateFilterFactory(device->FunctionalDeviceObject, descriptor, name, nullptr,
                                          KSCREATE_ITEM_FREEONSTOP, nullptr, nullptr, factory);
  return NT_SUCCESS(status) ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

}  // namespace

NTSTATUS Device::CreateChannelFilters(ULONG ch) {
  const ULONG n = ch + m_nVideoChannels * m_nBoardIndex;
  if (n >= kMaxFilterNumber) return STATUS_UNSUCCESSFUL;
  NTSTATUS status = CreateNamedFactory(m_pKsDevice, &VideoFilterDescriptors[ch], L"HDVideo%d", n + 1, &m_pVideoFactory[ch]);
  if (!NT_SUCCESS(status)) return status;
  // Entry n of the audio set for this board's channel count; its component Version names audio channel ch.
  const KSFILTER_DESCRIPTOR* audio = AudioFilterDescriptorFor(m_nVideoChannels, n);
  if (audio == nullptr) return STATUS_UNSUCCESSFUL;
  return CreateNamedFactory(m_pKsDevice, audio, L"HDAudio%d", n + 1, &m_pAudioFactory[ch]);
}

NTSTATUS Device::CreateLineInFilter(ULONG i) {
  const ULONG m = m_nBoardIndex * m_nLineIn + i;
  if (m >= kLineInFilterCount) return STATUS_UNSUCCESSFUL;
  return CreateNamedFactory(m_pKsDevice, &LineInFilterDescriptors[m], L"LineIn%d", m + 1,
                            &m_pAudioFactory[kLineInIndex + i]);
}

NTSTATUS Device::CreateFilterFactories() {
  NTSTATUS status = STATUS_SUCCESS;
  KsAcquireDevice(m_pKsDevice);
  for (ULONG ch = 0; ch < m_nVideoChannels && NT_SUCCESS(status); ++ch) status = CreateChannelFilters(ch);
  if (NT_SUCCESS(status) && m_nLineIn > 0) status = CreateLineInFilter(0);
  KsReleaseDevice(m_pKsDevice);
  return status;
}

void Device::FreeFilterFactories() {
  for (PKSFILTERFACTORY& factory : m_pVideoFactory) {
    if (factory == nullptr) continue;
    KsDeleteFilterFactory(factory);
    factory = nullptr;
  }
  for (PKSFILTERFACTORY& factory : m_pAudioFactory) {
    if (factory == nullptr) continue;
    KsDeleteFilterFactory(factory);
    factory = nullptr;
  }
}

}  // namespace family1
