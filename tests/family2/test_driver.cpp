// A driver that binds every board it is given to family 2's device side on the second-generation life cycle, with
// no filter factories or with the embedded-audio one, as a test chooses.
#include "driver/families/f2/audio/audio_descriptors.h"
#include "driver/forms/device/filter_factories.h"
#include "driver/forms/device/second_generation_dispatch.h"
#include "tests/family2/family2_fixture.h"

namespace family2_testing {
namespace {

NTSTATUS NoFactories(family2::Device*) { return STATUS_SUCCESS; }

// "HDAudio<n + 1>" from entry n of the embedded-audio set, n the board index.
NTSTATUS EmbeddedAudioFactory(family2::Device* device) {
  const ULONG n = device->m_nBoardIndex;
  KsAcquireDevice(device->m_pKsDevice);
  const NTSTATUS status =
      forms::CreateNamedFilterFactory(device->m_pKsDevice, &family2::AudioFilterDescriptors[n], L"HDAudio%d", n + 1,
                                      &device->m_pAudioFactory[0]);
  KsReleaseDevice(device->m_pKsDevice);
  return status;
}

NTSTATUS AddWithoutFactories(PKSDEVICE device) { return family2::PnpAdd(device, NoFactories); }
NTSTATUS AddWithEmbeddedAudio(PKSDEVICE device) { return family2::PnpAdd(device, EmbeddedAudioFactory); }

constexpr KSDEVICE_DISPATCH kWithoutFactories =
    forms::SecondGenerationDispatch<family2::Device, AddWithoutFactories>();
constexpr KSDEVICE_DISPATCH kWithEmbeddedAudio =
    forms::SecondGenerationDispatch<family2::Device, AddWithEmbeddedAudio>();

constexpr KSDEVICE_DESCRIPTOR kWithoutFactoriesDescriptor = {
    .Dispatch = &kWithoutFactories, .FilterDescriptorsCount = 0, .FilterDescriptors = nullptr,
    .Version = KSDEVICE_DESCRIPTOR_VERSION};
constexpr KSDEVICE_DESCRIPTOR kWithEmbeddedAudioDescriptor = {
    .Dispatch = &kWithEmbeddedAudio, .FilterDescriptorsCount = 0, .FilterDescriptors = nullptr,
    .Version = KSDEVICE_DESCRIPTOR_VERSION};

NTSTATUS EntryWithoutFactories(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  return KsInitializeDriver(driver, registryPath, &kWithoutFactoriesDescriptor);
}
NTSTATUS EntryWithEmbeddedAudio(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  return KsInitializeDriver(driver, registryPath, &kWithEmbeddedAudioDescriptor);
}

}  // namespace

PDRIVER_INITIALIZE DriverEntryWith(Factories factories) {
  return factories == Factories::kNone ? EntryWithoutFactories : EntryWithEmbeddedAudio;
}

}  // namespace family2_testing
