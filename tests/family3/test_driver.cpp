// A driver that binds every board it is given to family 3's device side on the second-generation life cycle, with
// no filter factories, the embedded-audio one alone, or the family's own, as a test chooses.
#include "driver/families/f3/audio/audio_descriptors.h"
#include "driver/families/f3/filter_factories.h"
#include "driver/forms/device/filter_factories.h"
#include "driver/forms/device/second_generation_dispatch.h"
#include "tests/family3/family3_fixture.h"

namespace family3_testing {
namespace {

NTSTATUS NoFactories(family3::Device*) { return STATUS_SUCCESS; }

// "HDAudio<n + 1>" from entry n of the embedded-audio set, n the board index, on the model with audio.
NTSTATUS EmbeddedAudioFactory(family3::Device* device) {
  if (device->m_bHasAudio == 0) return STATUS_SUCCESS;
  const ULONG n = device->m_nBoardIndex;
  KsAcquireDevice(device->m_pKsDevice);
  const NTSTATUS status =
      forms::CreateNamedFilterFactory(device->m_pKsDevice, &family3::AudioFilterDescriptors[n], L"HDAudio%d", n + 1,
                                      &device->m_pAudioFactory[0]);
  KsReleaseDevice(device->m_pKsDevice);
  return status;
}

NTSTATUS AddWithoutFactories(PKSDEVICE device) { return family3::PnpAdd(device, NoFactories); }
NTSTATUS AddWithEmbeddedAudio(PKSDEVICE device) { return family3::PnpAdd(device, EmbeddedAudioFactory); }
NTSTATUS AddWithFamilyFactories(PKSDEVICE device) { return family3::PnpAdd(device, family3::CreateFilterFactories); }

constexpr KSDEVICE_DISPATCH kWithoutFactories =
    forms::SecondGenerationDispatch<family3::Device, AddWithoutFactories>();
constexpr KSDEVICE_DISPATCH kWithEmbeddedAudio =
    forms::SecondGenerationDispatch<family3::Device, AddWithEmbeddedAudio>();
constexpr KSDEVICE_DISPATCH kWithFamilyFactories =
    forms::SecondGenerationDispatch<family3::Device, AddWithFamilyFactories>();

constexpr KSDEVICE_DESCRIPTOR kWithoutFactoriesDescriptor = {
    .Dispatch = &kWithoutFactories, .FilterDescriptorsCount = 0, .FilterDescriptors = nullptr,
    .Version = KSDEVICE_DESCRIPTOR_VERSION};
constexpr KSDEVICE_DESCRIPTOR kWithEmbeddedAudioDescriptor = {
    .Dispatch = &kWithEmbeddedAudio, .FilterDescriptorsCount = 0, .FilterDescriptors = nullptr,
    .Version = KSDEVICE_DESCRIPTOR_VERSION};
constexpr KSDEVICE_DESCRIPTOR kWithFamilyFactoriesDescriptor = {
    .Dispatch = &kWithFamilyFactories, .FilterDescriptorsCount = 0, .FilterDescriptors = nullptr,
    .Version = KSDEVICE_DESCRIPTOR_VERSION};

NTSTATUS EntryWithoutFactories(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  return KsInitializeDriver(driver, registryPath, &kWithoutFactoriesDescriptor);
}
NTSTATUS EntryWithEmbeddedAudio(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  return KsInitializeDriver(driver, registryPath, &kWithEmbeddedAudioDescriptor);
}
NTSTATUS EntryWithFamilyFactories(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  return KsInitializeDriver(driver, registryPath, &kWithFamilyFactoriesDescriptor);
}

}  // namespace

PDRIVER_INITIALIZE DriverEntryWith(Factories factories) {
  switch (factories) {
    case Factories::kNone: return EntryWithoutFactories;
    case Factories::kEmbeddedAudio: return EntryWithEmbeddedAudio;
    case Factories::kFamily: break;
  }
  return EntryWithFamilyFactories;
}

}  // namespace family3_testing
