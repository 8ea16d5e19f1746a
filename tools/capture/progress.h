// The progress of a capture on the terminal: one line rewritten in place (carriage return) when the output is a
// terminal, otherwise a plain line now and then.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace capture_tool {

class Progress {
 public:
  // `enabled` false prints nothing.
  Progress(std::FILE* out, bool enabled);

  // Shows `line` if it is time to (every 100 ms on a terminal, every second otherwise) or `now` says so.
  void Update(const std::string& line, bool now = false);
  // Ends the line on a terminal.
  void Finish();

 private:
  std::FILE* out_;
  bool enabled_;
  bool terminal_;
  std::chrono::steady_clock::time_point last_{};
  bool shown_ = false;
  size_t width_ = 0;  // of the line shown last, to blank what a shorter one leaves
};

}  // namespace capture_tool
