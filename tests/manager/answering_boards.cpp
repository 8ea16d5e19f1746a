// The answering test driver: per board, one filter factory per filter answer, each factory's context pointing at its
// answers; the property handlers answer from the context of the factory that made the filter.
#include "tests/manager/answering_boards.h"

#include <ntddk.h>
#include <ks.h>
#include <ksmedia.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/kernel/device_interface.h"
#include "platform/kernel/pnp_manager.h"
#include "sim/board.h"

namespace tessel_test {
namespace {

// {B3D810E2-290F-491D-B27C-732D8919BF54}
constexpr GUID kCaptureSettingsSet = {0xB3D810E2, 0x290F, 0x491D, {0xB2, 0x7C, 0x73, 0x2D, 0x89, 0x19, 0xBF, 0x54}};
constexpr ULONG kChannelInfoItem = 0;
constexpr ULONG kResolutionItem = 1;
constexpr ULONG kDefaultsItem = 2;
constexpr ULONG kChannelInfoBytes = 16;

std::vector<BoardAnswers> g_boards;  // set before the machine loads the driver, read by its devices
std::atomic<size_t> g_nextBoard{0};

const FilterAnswers& AnswersOf(PIRP irp) {
  return *static_cast<const FilterAnswers*>(KsFilterGetParentFilterFactory(KsGetFilterFromIrp(irp))->Context);
}

NTSTATUS AnswerChannel(PIRP irp, PVOID data, bool served) {
  if (!served) return STATUS_NOT_FOUND;
  const FilterAnswers& answers = AnswersOf(irp);
  const ULONG record[4] = {answers.channel, answers.width, answers.height, answers.mftSupported};
  std::memcpy(data, record, sizeof record);
  irp->IoStatus.Information = sizeof record;
  return STATUS_SUCCESS;
}

NTSTATUS GetChannelInfo(PIRP irp, PKSIDENTIFIER, PVOID data) { return AnswerChannel(irp, data, AnswersOf(irp).channelItem); }

NTSTATUS GetResolution(PIRP irp, PKSIDENTIFIER, PVOID data) {
  return AnswerChannel(irp, data, AnswersOf(irp).resolutionItem);
}

NTSTATUS GetDefaults(PIRP irp, PKSIDENTIFIER, PVOID data) {
  const FilterAnswers& answers = AnswersOf(irp);
  if (answers.defaults < 0) return STATUS_NOT_FOUND;
  const auto value = static_cast<ULONG>(answers.defaults);
  std::memcpy(data, &value, sizeof value);
  irp->IoStatus.Information = sizeof value;
  return STATUS_SUCCESS;
}

const KSPROPERTY_ITEM kCaptureSettingsItems[] = {
    DEFINE_KSPROPERTY_ITEM(kChannelInfoItem, GetChannelInfo, sizeof(KSPROPERTY), kChannelInfoBytes, nullptr, nullptr,
                           0, nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(kResolutionItem, GetResolution, sizeof(KSPROPERTY), kChannelInfoBytes, nullptr, nullptr, 0,
                           nullptr, nullptr, 0),
    DEFINE_KSPROPERTY_ITEM(kDefaultsItem, GetDefaults, sizeof(KSPROPERTY), sizeof(ULONG), nullptr, nullptr, 0,
                           nullptr, nullptr, 0),
};
const KSPROPERTY_SET kPropertySets[] = {
    DEFINE_KSPROPERTY_SET(&kCaptureSettingsSet, SIZEOF_ARRAY(kCaptureSettingsItems), kCaptureSettingsItems, 0,
                          nullptr),
};
const KSAUTOMATION_TABLE kAutomation = {DEFINE_KSAUTOMATION_PROPERTIES(kPropertySets),
                                        DEFINE_KSAUTOMATION_METHODS_NULL, DEFINE_KSAUTOMATION_EVENTS_NULL};

const GUID kVideoCategories[] = {KSCATEGORY_VIDEO, KSCATEGORY_CAPTURE};
const GUID kAudioCategories[] = {KSCATEGORY_AUDIO, KSCATEGORY_CAPTURE};

constexpr KSFILTER_DESCRIPTOR Descriptor(const KSAUTOMATION_TABLE* automation, const GUID (&categories)[2]) {
  return KSFILTER_DESCRIPTOR{nullptr, automation, KSFILTER_DESCRIPTOR_VERSION, 0, &KSNAME_Filter,
                             0, sizeof(KSPIN_DESCRIPTOR_EX), nullptr, DEFINE_KSFILTER_CATEGORIES(categories),
                             DEFINE_KSFILTER_NODE_DESCRIPTORS_NULL, DEFINE_KSFILTER_DEFAULT_CONNECTIONS, nullptr};
}
const KSFILTER_DESCRIPTOR kAnsweringFilter = Descriptor(&kAutomation, kVideoCategories);
const KSFILTER_DESCRIPTOR kAudioLikeFilter = Descriptor(nullptr, kAudioCategories);

NTSTATUS DeviceAdd(PKSDEVICE device) {
  device->Context = reinterpret_cast<PVOID>(g_nextBoard++);
  return STATUS_SUCCESS;
}

NTSTATUS DeviceStart(PKSDEVICE device, PIRP, PCM_RESOURCE_LIST, PCM_RESOURCE_LIST) {
  const auto board = reinterpret_cast<size_t>(device->Context);
  NTSTATUS status = STATUS_SUCCESS;
  KsAcquireDevice(device);
  for (size_t i = 0; i < g_boards[board].size() && NT_SUCCESS(status); ++i) {
    FilterAnswers& answers = g_boards[board][i];
    std::u16string reference = u"Answering" + std::u16string(1, static_cast<char16_t>(u'0' + board)) + u"_" +
                               std::u16string(1, static_cast<char16_t>(u'0' + i));
    PKSFILTERFACTORY factory = nullptr;
    status = KsCreateFilterFactory(device->FunctionalDeviceObject,
                                   answers.knowsTheSet ? &kAnsweringFilter : &kAudioLikeFilter,
                                   reinterpret_cast<PWSTR>(reference.data()), nullptr, KSCREATE_ITEM_FREEONSTOP,
                                   nullptr, nullptr, &factory);
    if (NT_SUCCESS(status)) factory->Context = &answers;
  }
  KsReleaseDevice(device);
  return status;
}

const KSDEVICE_DISPATCH kDeviceDispatch = {.Add = DeviceAdd, .Start = DeviceStart};
const KSDEVICE_DESCRIPTOR kDeviceDescriptor = {&kDeviceDispatch, 0, nullptr, KSDEVICE_DESCRIPTOR_VERSION};

NTSTATUS AnsweringDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  return KsInitializeDriver(driver, registryPath, &kDeviceDescriptor);
}

}  // namespace

struct AnsweringBoardsRig::State {
  std::vector<std::unique_ptr<sim::Board>> boards;  // declared first: boards outlive the machine
  std::unique_ptr<platform::Machine> machine;
  std::vector<platform::DeviceNode*> nodes;
};

AnsweringBoardsRig::AnsweringBoardsRig(const std::vector<BoardAnswers>& boards) : state_(std::make_unique<State>()) {
  g_boards = boards;
  g_nextBoard = 0;
  state_->machine = std::make_unique<platform::Machine>(AnsweringDriverEntry);
  for (size_t i = 0; i < boards.size(); ++i) {
    state_->boards.push_back(std::make_unique<sim::Board>(sim::FirstIdentityOfFamily(1)));
    state_->nodes.push_back(state_->machine->Plug(*state_->boards.back()));
    state_->machine->Start(state_->nodes.back());
  }
}

AnsweringBoardsRig::~AnsweringBoardsRig() { state_->machine.reset(); }

uint32_t AnsweringBoardsRig::DevInst(int board) const {
  return platform::DevInstOf(state_->machine->PhysicalDeviceOf(state_->nodes[static_cast<size_t>(board)]));
}

}  // namespace tessel_test
