// A machine with simulated boards that the test minidriver drives, for tests of the class driver and of the
// application side. Plain types only: tests built with either width of wchar_t include it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ks_test {

class Rig {
 public:
  // Resets the test minidriver, loads it and plugs and starts `boards` boards.
  explicit Rig(int boards = 1);
  // Removes the boards still present; pool the minidriver left behind, or handles left open, stop the run.
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  uint32_t DevInst(int board) const;
  // IRP_MN_QUERY_STOP_DEVICE and IRP_MN_STOP_DEVICE, and a new start.
  void Stop(int board);
  void Start(int board);
  void SurpriseRemove(int board);
  void Remove(int board);
  // KsDeleteFilterFactory on the board's factory, as a minidriver does outside its PnP callbacks.
  void DeleteFactory(int board);
  // Writes a REG_DWORD into the board's hardware key, as an installer would.
  void SetDeviceValue(int board, const std::u16string& name, uint32_t value);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The reference string of the board's filter factory ("TestCapture0", ...).
std::u16string ReferenceOf(int board);

}  // namespace ks_test
