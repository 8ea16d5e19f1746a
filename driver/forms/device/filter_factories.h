// A board's capture-filter factories: where the device keeps them, the family's routine that creates them at start,
// their removal at stop, and the making of one named factory.
#pragma once

#include <ntstrsafe.h>

#include "driver/common/kernel.h"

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
template <class Desc, class Device>
struct FilterFactories {
  using FilterFactoryCreator = NTSTATUS (*)(Device* device);

  PKSFILTERFACTORY m_pVideoFactory[Desc::kMaxVideoChannels];
  PKSFILTERFACTORY m_pAudioFactory[Desc::kAudioChannels];
  FilterFactoryCreator m_pCreateFilterFactories;

  NTSTATUS CreateFilterFactories() { return m_pCreateFilterFactories(static_cast<Device*>(this)); }

  void FreeFilterFactories() {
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
};

}  // namespace forms
