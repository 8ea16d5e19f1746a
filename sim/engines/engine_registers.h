// What the shared capture engine reads from a board's registers, and how it has the board show what landed.
#pragma once

#include <cstdint>

#include "sim/dma_engine.h"
#include "sim/input_state.h"
#include "sim/pattern/packed_layouts.h"

namespace sim {

// Implemented by each family's register model; the engine calls it under the board's lock.
class EngineRegisters {
 public:
  virtual bool Running() const = 0;
  // Counts engine resets, so the engine can number frames from 0 again after each.
  virtual uint32_t ResetCount() const = 0;
  virtual bool VideoEnabled(unsigned channel) const = 0;
  virtual bool AudioEnabled(unsigned index) const = 0;
  virtual const AddressWindows& Windows() const = 0;

  // A video channel's input; the engine changes it only for the mid-frame geometry fault.
  virtual const InputState& Input(unsigned channel) const = 0;
  virtual void SetInput(unsigned channel, const InputState& state) = 0;
  virtual pattern::Layout Layout() const = 0;
  // The most a frame (or, with VideoPlan::capacityCapsEachPart, each part) may deliver; more is cut there.
  virtual uint64_t FrameCapacityBytes() const = 0;
  // Where part `part` of the channel's frames goes, as programmed; `frameOffset` is where the part starts in its frame.
  virtual uint64_t VideoPartAddress(unsigned channel, unsigned part, uint64_t frameOffset) const = 0;
  // The length in bytes of part `part` (0 to VideoPlan::partsPerFrame - 2) of the channel's frames, as programmed.
  virtual uint64_t PartLengthBytes(unsigned channel, unsigned part) const = 0;
  virtual uint32_t AudioDmaAddress(unsigned index) const = 0;

  // A part of a frame or an audio half landed: latch what the board latches for it and raise its status bit.
  // `sequence` is the frame's number (its low bits are what a board latches); `secondHalf` says which half landed.
  // True when that made a status bit newly pending.
  virtual bool ReportPart(unsigned channel, unsigned part, uint32_t sequence) = 0;
  virtual bool ReportHalf(unsigned index, bool secondHalf) = 0;

 protected:
  ~EngineRegisters() = default;
};

}  // namespace sim
