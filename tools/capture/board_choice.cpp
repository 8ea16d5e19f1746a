// Resolving the board options against the product line's hardware IDs.
#include "tools/capture/board_choice.h"

#include <cstdio>

#include "tools/capture/board_catalog.h"
#include "tools/capture/family_demo.h"

namespace capture_tool {

std::optional<BoardPlan> ResolveBoard(const Options& options, std::string& error) {
  const std::vector<CatalogBoard> catalog = CatalogBoards();
  const CatalogBoard* chosen = nullptr;
  if (options.hardwareId) {
    const HardwareId& id = *options.hardwareId;
    for (const CatalogBoard& board : catalog)
      if (chosen == nullptr && board.deviceId == id.deviceId && (!id.vendorId || *id.vendorId == board.vendorId))
        chosen = &board;
    if (chosen == nullptr) {
      char text[16];
      std::snprintf(text, sizeof text, "%04X", id.deviceId);
      error = std::string("--hardware-id: no board of the product line has device ID ") + text +
              (id.vendorId ? " with that vendor ID" : "") + " (--list-boards lists them)";
      return std::nullopt;
    }
    if (options.family && *options.family != chosen->family) {
      error = "--family " + std::to_string(*options.family) + " disagrees with --hardware-id, a board of family " +
              std::to_string(chosen->family);
      return std::nullopt;
    }
  } else {
    const unsigned family = options.family.value_or(1);
    const std::optional<uint16_t> deviceId = DemoOf(family).deviceId;
    for (const CatalogBoard& board : catalog)
      if (chosen == nullptr && board.family == family && (!deviceId || board.deviceId == *deviceId)) chosen = &board;
    if (chosen == nullptr) {
      error = "--family: no board of the product line is of family " + std::to_string(family);
      return std::nullopt;
    }
  }

  BoardPlan plan;
  plan.family = chosen->family;
  plan.request.vendorId = chosen->vendorId;
  plan.request.deviceId = chosen->deviceId;
  plan.videoInputs = chosen->videoInputs.value_or(0);
  for (unsigned n = 1; n <= kMaxInputs; ++n) {
    const InputPlan& input = options.inputs[n - 1];
    const bool set = input.initial || !input.changes.empty();
    if (set && chosen->videoInputs && n > plan.videoInputs) {
      error = "--input" + std::to_string(n) + ": board " + HardwareIdText(chosen->vendorId, chosen->deviceId) + " has " +
              std::to_string(plan.videoInputs) + " video input" + (plan.videoInputs == 1 ? "" : "s");
      return std::nullopt;
    }
  }
  // --family plugs the family's demo board with the demo's transport and inputs; a board named by its hardware ID
  // starts plain.
  const FamilyDemo& demo = DemoOf(chosen->family);
  const FamilyDemo& start = options.hardwareId ? PlainDemo() : demo;
  plan.request.transport = options.transport.value_or(start.transport);
  for (unsigned i = 0; i < plan.videoInputs; ++i)
    plan.request.inputs.push_back(options.inputs[i].initial.value_or(start.inputs[i].value_or(chosen->defaultInput)));
  if (!options.noPreview) plan.preview = options.preview ? options.preview : demo.preview;
  plan.settings = options.settings ? options.settings : start.settings;
  return plan;
}

}  // namespace capture_tool
