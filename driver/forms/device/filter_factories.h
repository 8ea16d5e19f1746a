// A board's capture-filter factories: where the device keeps them, the family's routine that creates them at start
// (the shared numbering of "HDVideo%d", "HDAudio%d" and "LineIn%d" over the family's descriptor sets), their removal
// at stop, and the making of one named factory.
#pragma once

#include <ntstrsafe.h>

#include "driver/common/kernel.h"
#include "driver/forms/device/client_slots.h"
#include "driver/lib/ks/descriptor_set.h"

namespace forms {

// A factory named `format` with `number` (a printf format of one %d); STATUS_UNSUCCESSFUL when the name or the
// factory cannot be made.
inline NTSTATUS CreateNamedFilterFactory(PKSDEVICE device, const KSFILTER_DESCRIPTOR* descriptor, PCWSTR format,
                                         ULONG number, PKSFILTERFACTORY* factory) {
  WCHAR name[256 / sizeof(WCHAR)];  // 256 bytes
  if (!NT_SUCCESS(RtlStringCbPrintfW(name, sizeof name, format, number))) return STATUS_UNSUCCESSFUL;
  const NTSTATUS status = KsCreateFilterFactory(device->FunctionalDeviceObject, descriptor, name, nullptr,
                                                KSCREATE_ITEM_FREEONSTOP, nullptr, nullptr, factory);
  return NT_SUCCESS(status) ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

// The family's Device derives from this form. The routine that creates the factories belongs to the family's top
// level, which knows its filters; it is handed to the device at Add, as the device side cannot name it.
// The audio filters' factories of a board with audio channels; a board without has none.
template <class Desc, bool = HasAudioChannels<Desc>()>
struct AudioFilterFactories {
  PKSFILTERFACTORY m_pAudioFactory[Desc::kAudioChannels];
};

template <class Desc>
struct AudioFilterFactories<Desc, false> {};

template <class Desc, class Device>
struct FilterFactories : AudioFilterFactories<Desc> {
  using FilterFactoryCreator = NTSTATUS (*)(Device* device);

  PKSFILTERFACTORY m_pVideoFactory[Desc::kMaxVideoChannels];
  FilterFactoryCreator m_pCreateFilterFactories;

  NTSTATUS CreateFilterFactories() { return m_pCreateFilterFactories(static_cast<Device*>(this)); }

  void FreeFilterFactories() {
    for (PKSFILTERFACTORY& factory : m_pVideoFactory) DeleteFactory(factory);
    if constexpr (HasAudioChannels<Desc>())
      for (PKSFILTERFACTORY& factory : this->m_pAudioFactory) DeleteFactory(factory);
  }

 private:
  static void DeleteFactory(PKSFILTERFACTORY& factory) {
    if (factory == nullptr) return;
    KsDeleteFilterFactory(factory);
    factory = nullptr;
  }
};

// The filter numbers a family's boards share: n < FilterNumberLimitOf<Desc>().
template <class Desc>
constexpr ULONG FilterNumberLimitOf() {
  if constexpr (requires { ULONG{Desc::kFilterNumbers}; })
    return Desc::kFilterNumbers;
  else
    return 16;
}

// Publishes a board's filters under the device's lock: per video input ch an "HDVideo%d" factory and, on a board with
// embedded audio, an "HDAudio%d" factory, both numbered n = ch + board index x video inputs, shown as n + 1; and a
// "LineIn%d" factory for a board's line input, numbered m = board index x line inputs, shown as m + 1. The video and
// embedded-audio numbers stop below the description's kFilterNumbers, or 16 when it names none. `Filters` (the
// family's) gives the descriptors:
// - static const KSFILTER_DESCRIPTOR* Video(ULONG ch);
// and, on a board with audio channels:
// - static bool HasEmbeddedAudio(const Device*);
// - static const KSFILTER_DESCRIPTOR* EmbeddedAudio(const Device*, ULONG n): null when its set has no entry n;
// - static const KSFILTER_DESCRIPTOR* LineIn(ULONG m): null when its set has no entry m.
// STATUS_UNSUCCESSFUL when one cannot be made; the device side removes what was made at stop.
template <class Desc, class Filters, class Device>
NTSTATUS CreateCaptureFilterFactories(Device* device) {
  constexpr ULONG kMaxFilterNumber = FilterNumberLimitOf<Desc>();
  NTSTATUS status = STATUS_SUCCESS;
  KsAcquireDevice(device->m_pKsDevice);
  for (ULONG ch = 0; ch < device->m_nVideoChannels && NT_SUCCESS(status); ++ch) {
    const ULONG n = ch + device->m_nBoardIndex * device->m_nVideoChannels;
    if (n >= kMaxFilterNumber) {
      status = STATUS_UNSUCCESSFUL;
      break;
    }
    status = CreateNamedFilterFactory(device->m_pKsDevice, Filters::Video(ch), L"HDVideo%d", n + 1,
                                      &device->m_pVideoFactory[ch]);
    if constexpr (HasAudioChannels<Desc>()) {
      if (!NT_SUCCESS(status) || !Filters::HasEmbeddedAudio(device)) continue;
      const KSFILTER_DESCRIPTOR* audio = Filters::EmbeddedAudio(device, n);
      status = audio == nullptr ? STATUS_UNSUCCESSFUL
                                : CreateNamedFilterFactory(device->m_pKsDevice, audio, L"HDAudio%d", n + 1,
                                                           &device->m_pAudioFactory[ch]);
    }
  }
  if constexpr (HasAudioChannels<Desc>()) {
    if (NT_SUCCESS(status) && device->m_nLineIn > 0) {
      const ULONG m = device->m_nBoardIndex * device->m_nLineIn;
      const KSFILTER_DESCRIPTOR* lineIn = Filters::LineIn(m);
      status = lineIn == nullptr ? STATUS_UNSUCCESSFUL
                                 : CreateNamedFilterFactory(device->m_pKsDevice, lineIn, L"LineIn%d", m + 1,
                                                            &device->m_pAudioFactory[Desc::kLineInIndex]);
    }
  }
  KsReleaseDevice(device->m_pKsDevice);
  return status;
}

// The Add a family's device-callback table names: the family's `Add` with its filter-factory routine `Create`.
template <class Device, NTSTATUS (*Add)(PKSDEVICE, NTSTATUS (*)(Device*)), NTSTATUS (*Create)(Device*)>
NTSTATUS AddWithFilterFactories(PKSDEVICE device) {
  return Add(device, Create);
}

// The `Filters` of a board whose every input has its embedded audio and which has no line input: video filter ch
// takes entry ch of `VideoSet`, audio filter n entry n of `AudioSet`.
template <auto& VideoSet, auto& AudioSet>
struct EmbeddedAudioFilters {
  template <ULONG Count>
  static constexpr ULONG CountOf(const DescriptorSet<KSFILTER_DESCRIPTOR, Count>&) {
    return Count;
  }

  static const KSFILTER_DESCRIPTOR* Video(ULONG ch) { return &VideoSet[ch]; }
  static bool HasEmbeddedAudio(const void*) { return true; }
  static const KSFILTER_DESCRIPTOR* EmbeddedAudio(const void*, ULONG n) {
    return n < CountOf(AudioSet) ? &AudioSet[n] : nullptr;
  }
  static const KSFILTER_DESCRIPTOR* LineIn(ULONG) { return nullptr; }
};

// The `Filters` of a board without audio channels: video filter ch takes entry ch of `VideoSet`.
template <auto& VideoSet>
struct VideoOnlyFilters {
  static const KSFILTER_DESCRIPTOR* Video(ULONG ch) { return &VideoSet[ch]; }
};

}  // namespace forms
