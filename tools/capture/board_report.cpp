// Plugging boards into the machine and describing what the driver made of each.
#include "tools/capture/board_report.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "driver/dispatch/board_dispatch.h"
#include "driver/dispatch/hardware_id_table.h"
#include "platform/kernel/debug_log.h"
#include "platform/kernel/pnp_manager.h"
#include "sim/board.h"
#include "sim/board_catalog.h"
#include "tools/capture/status_text.h"

namespace capture_tool {

int ReportBindings(bool showDriverLog) {
  // Boards the simulated-board registry makes are simulated down to their registers; the others only answer on
  // the bus.
  std::vector<std::unique_ptr<sim::Board>> boards;
  for (const dispatch::HardwareIdEntry& row : dispatch::kHardwareIdTable) {
    sim::MadeBoard made = sim::MakeBoard({row.VendorId, row.DeviceId});
    if (made.board != nullptr)
      boards.push_back(std::move(made.board));
    else
      boards.push_back(std::make_unique<sim::Board>(sim::ProductIdentity(row.VendorId, row.DeviceId)));
  }
  boards.push_back(std::make_unique<sim::Board>(sim::PciIdentity{0x0B0E, 0x1234, 0, 0}));

  platform::ClearDebugLog();
  platform::Machine machine(DriverEntry);
  std::printf("driver loaded: DriverEntry returned %s\n\n", StatusText(machine.DriverEntryStatus()).c_str());
  int surprises = 0;
  for (const auto& board : boards) {
    const sim::PciIdentity& id = board->Identity();
    ULONG tableFamily = dispatch::LookupBoardFamily(id.vendorId, id.deviceId);
    platform::DeviceNode* node = machine.Plug(*board);
    NTSTATUS add = machine.AddStatus(node);
    const std::u16string longestId = sim::HardwareIds(id).front();
    const std::string hardwareId(longestId.begin(), longestId.end());
    if (NT_SUCCESS(add)) {
      NTSTATUS start = machine.Start(node);
      std::printf("%-46s bound to board family %lu, start %s\n", hardwareId.c_str(), static_cast<unsigned long>(tableFamily),
                  StatusText(start).c_str());
      if (!NT_SUCCESS(start)) ++surprises;
    } else {
      std::printf("%-46s refused: %s, %s\n", hardwareId.c_str(), RefusalReason(add, tableFamily).c_str(),
                  StatusText(add).c_str());
    }
    bool hasDriver = dispatch::FindFamilyDispatch(tableFamily, dispatch::kBoardFamilies, dispatch::kBoardFamilyCount) != nullptr;
    if (NT_SUCCESS(add) != hasDriver) ++surprises;
  }
  if (showDriverLog) {
    std::printf("\ndriver log:\n");
    for (const std::string& line : platform::DebugLogLines()) std::printf("  %s\n", line.c_str());
  }
  return surprises;
}

}  // namespace capture_tool
