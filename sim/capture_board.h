// A simulated board that captures: what tests and the demo reach on any family's board while it streams.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/board.h"
#include "sim/fault_knobs.h"
#include "sim/input_state.h"

namespace sim {

class CaptureBoard : public Board {
 public:
  using Board::Board;

  virtual unsigned VideoInputs() const = 0;
  // Inputs (`channel` from 0), changeable while streaming; a change applies from the next frame.
  virtual InputState Input(unsigned channel) const = 0;
  virtual void SetInput(unsigned channel, const InputState& state) = 0;

  // Fault knobs: ChangeFaults runs `change` on the board's knobs under its lock.
  virtual FaultKnobs Faults() const = 0;
  virtual void ChangeFaults(const std::function<void(FaultKnobs&)>& change) = 0;

  // The board is gone from the bus: every read returns all ones, writes are dropped, the line drops; DMA stops
  // unless FaultKnobs::dmaAfterRemoval.
  virtual void Vanish() = 0;
  // Transfers outside the board's address windows or refused by the bus, and DMA writes made after Vanish().
  virtual uint64_t DmaErrors() const = 0;
  virtual uint64_t DmaWritesAfterRemoval() const = 0;
};

}  // namespace sim
