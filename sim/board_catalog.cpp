// The registry of simulated boards: the product line's models, and per family the maker of its board.
#include "sim/board_catalog.h"

#include <cstdio>

#include "sim/family1/board_config.h"
#include "sim/family1/make_board1.h"
#include "sim/family2/board_config.h"
#include "sim/family2/make_board2.h"
#include "sim/family3/board_config.h"
#include "sim/family3/make_board3.h"
#include "sim/family4/board_config.h"
#include "sim/family4/make_board4.h"
#include "sim/family5/board_config.h"
#include "sim/family5/make_board5.h"
#include "sim/family6/board_config.h"
#include "sim/family6/make_board6.h"
#include "sim/family7/board_config.h"
#include "sim/family7/make_board7.h"
#include "sim/family8/board_config.h"
#include "sim/family8/make_board8.h"
#include "sim/family9/board_config.h"
#include "sim/family9/make_board9.h"
#include "sim/product_line.h"

namespace sim {
namespace {

struct SimulatedFamily {
  unsigned family;
  std::unique_ptr<CaptureBoard> (*make)(uint16_t deviceId, const BoardSetup& setup);
  BoardShape (*shape)(uint16_t deviceId);
  InputState defaultInput;  // the family's board configuration's first input
};

constexpr SimulatedFamily kSimulatedFamilies[] = {
    {1, family1::MakeBoard1, family1::ShapeOfBoard1, family1::BoardConfig{}.inputs[0]},
    {2, family2::MakeBoard2, family2::ShapeOfBoard2, family2::BoardConfig{}.input},
    {3, family3::MakeBoard3, family3::ShapeOfBoard3, family3::BoardConfig{}.inputs[0]},
    {4, family4::MakeBoard4, family4::ShapeOfBoard4, family4::BoardConfig{}.inputs[0]},
    {5, family5::MakeBoard5, family5::ShapeOfBoard5, family5::BoardConfig{}.inputs[0]},
    {6, family6::MakeBoard6, family6::ShapeOfBoard6, family6::BoardConfig{}.inputs[0]},
    {7, family7::MakeBoard7, family7::ShapeOfBoard7, family7::BoardConfig{}.inputs[0]},
    {8, family8::MakeBoard8, family8::ShapeOfBoard8, family8::BoardConfig{}.inputs[0]},
    {9, family9::MakeBoard9, family9::ShapeOfBoard9, family9::BoardConfig{}.inputs[0]},
};

const ProductModel* FindModel(HardwareId id) {
  for (const ProductModel& model : kProductModels)
    if (model.vendorId == id.vendorId && model.deviceId == id.deviceId) return &model;
  return nullptr;
}

const SimulatedFamily* FindFamily(unsigned family) {
  for (const SimulatedFamily& row : kSimulatedFamilies)
    if (row.family == family) return &row;
  return nullptr;
}

std::string IdText(HardwareId id) {
  char text[32];
  std::snprintf(text, sizeof text, "PCI\\VEN_%04X&DEV_%04X", id.vendorId, id.deviceId);
  return text;
}

}  // namespace

MadeBoard MakeBoard(HardwareId id, const BoardSetup& setup) {
  const ProductModel* model = FindModel(id);
  if (model == nullptr) return {nullptr, "no simulated board: " + IdText(id) + " is no board of the product line"};
  const SimulatedFamily* family = FindFamily(model->family);
  if (family == nullptr)
    return {nullptr, "no simulated board: " + IdText(id) + " is of board family " + std::to_string(model->family) +
                         ", which is not simulated"};
  return {family->make(id.deviceId, setup), {}};
}

std::optional<BoardShape> SimulatedShape(HardwareId id) {
  const ProductModel* model = FindModel(id);
  const SimulatedFamily* family = model != nullptr ? FindFamily(model->family) : nullptr;
  if (family == nullptr) return std::nullopt;
  BoardShape shape = family->shape(id.deviceId);
  shape.defaultInput = family->defaultInput;
  return shape;
}

}  // namespace sim
