// Publishing a board's capture filters: one "HDVideo%d" factory per video input, numbered across boards by the
// board index, and removing them again at stop.
#include "driver/core/device/device.h"
#include "driver/core/video/video_filter.h"

#include <ntstrsafe.h>

namespace family1 {
namespace {

constexpr ULONG kMaxFilterNumber = 16;
constexpr size_t kNameBytes = 256;

}  // namespace

NTSTATUS Device::CreateChannelFilters(ULONG ch) {
  const ULONG n = ch + m_nVideoChannels * m_nBoardIndex;
  if (n >= kMaxFilterNumber) return STATUS_UNSUCCESSFUL;
  WCHAR name[kNameBytes / sizeof(WCHAR)];
  if (!NT_SUCCESS(RtlStringCbPrintfW(name, sizeof name, L"HDVideo%d", n + 1))) return STATUS_UNSUCCESSFUL;
  NTSTATUS status = KsCreateFilterFactory(m_pKsDevice->FunctionalDeviceObject, &VideoFilterDescriptors[ch], name,
                                          nullptr, KSCREATE_ITEM_FREEONSTOP, nullptr, nullptr, &m_pVideoFactory[ch]);
  return NT_SUCCESS(status) ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS Device::CreateFilterFactories() {
  NTSTATUS status = STATUS_SUCCESS;
  KsAcquireDevice(m_pKsDevice);
  for (ULONG ch = 0; ch < m_nVideoChannels && NT_SUCCESS(status); ++ch) status = CreateChannelFilters(ch);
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
