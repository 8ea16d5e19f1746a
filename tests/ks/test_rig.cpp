// The test rig: a machine with the test minidriver and simulated boards.
#include "tests/ks/test_rig.h"

#include <vector>

#include "platform/kernel/device_interface.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/kernel/registry.h"
#include "sim/board.h"
#include "tests/ks/test_driver_control.h"
#include "tests/ks/test_minidriver.h"

namespace ks_test {

struct Rig::State {
  std::vector<std::unique_ptr<sim::Board>> boards;  // declared first: boards outlive the machine
  std::unique_ptr<platform::Machine> machine;
  std::vector<platform::DeviceNode*> nodes;
};

Rig::Rig(int boards) : state_(std::make_unique<State>()) {
  ResetDriver();
  state_->machine = std::make_unique<platform::Machine>(TestDriverEntry);
  for (int i = 0; i < boards; ++i) {
    state_->boards.push_back(std::make_unique<sim::Board>(sim::FirstIdentityOfFamily(1)));
    state_->nodes.push_back(state_->machine->Plug(*state_->boards.back()));
    state_->machine->Start(state_->nodes.back());
  }
}

Rig::~Rig() { state_->machine.reset(); }

uint32_t Rig::DevInst(int board) const {
  return platform::DevInstOf(state_->machine->PhysicalDeviceOf(state_->nodes[board]));
}

void Rig::Stop(int board) { state_->machine->Stop(state_->nodes[board]); }
void Rig::Start(int board) { state_->machine->Start(state_->nodes[board]); }
void Rig::SurpriseRemove(int board) { state_->machine->SurpriseRemove(state_->nodes[board]); }
void Rig::Remove(int board) { state_->machine->Remove(state_->nodes[board]); }

void Rig::DeleteFactory(int board) {
  PKSDEVICE device = state_->machine->KsDeviceOf(state_->nodes[board]);
  KsDeleteFilterFactory(FactoryOf(device));
  ForgetFactory(device);
}

void Rig::SetDeviceValue(int board, const std::u16string& name, uint32_t value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  platform::SetDeviceRegistryValue(state_->machine->PhysicalDeviceOf(state_->nodes[board]), name, REG_DWORD,
                                   std::vector<uint8_t>(bytes, bytes + sizeof value));
}

std::u16string ReferenceOf(int board) { return std::u16string(kReferencePrefix) + static_cast<char16_t>(u'0' + board); }

}  // namespace ks_test
