// Boards of a small test driver whose capture filters answer the private property set in every way Tessel must
// handle and no shipped board family does: channel records from the resolution-only item, a board default, the MFT
// interface offered, records with channel 0, and filters (audio-like) that do not know the set at all.
// Plain types only: application-side tests include it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tessel_test {

// One capture filter of a board and how it answers.
struct FilterAnswers {
  bool knowsTheSet = true;      // false: the filter's automation table lacks the set (the class driver refuses it)
  bool channelItem = true;      // serves the channel item (0)
  bool resolutionItem = false;  // serves the resolution-only item (1)
  int64_t defaults = -1;        // serves the defaults item (2) with this 32-bit value when not negative
  uint32_t channel = 1;
  uint32_t width = 1920;  // 0 without signal
  uint32_t height = 1080;
  uint32_t mftSupported = 0;
};

using BoardAnswers = std::vector<FilterAnswers>;  // its filters, in the order their interfaces are registered

class AnsweringBoardsRig {
 public:
  // Loads the test driver and plugs and starts the boards.
  explicit AnsweringBoardsRig(const std::vector<BoardAnswers>& boards);
  ~AnsweringBoardsRig();
  AnsweringBoardsRig(const AnsweringBoardsRig&) = delete;
  AnsweringBoardsRig& operator=(const AnsweringBoardsRig&) = delete;

  uint32_t DevInst(int board) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessel_test
