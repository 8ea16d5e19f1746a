// Showing a capture's progress.
#include "tools/capture/progress.h"

#include <unistd.h>

namespace capture_tool {

Progress::Progress(std::FILE* out, bool enabled) : out_(out), enabled_(enabled), terminal_(isatty(fileno(out)) != 0) {}

void Progress::Update(const std::string& line, bool now) {
  if (!enabled_) return;
  const auto time = std::chrono::steady_clock::now();
  const auto every = terminal_ ? std::chrono::milliseconds(100) : std::chrono::milliseconds(1000);
  if (shown_ && !now && time - last_ < every) return;
  last_ = time;
  shown_ = true;
  if (terminal_) {
    std::fprintf(out_, "\r%s%*s", line.c_str(), static_cast<int>(width_ > line.size() ? width_ - line.size() : 0), "");
    width_ = line.size();
  } else {
    std::fprintf(out_, "%s\n", line.c_str());
  }
  std::fflush(out_);
}

void Progress::Finish() {
  if (enabled_ && terminal_ && shown_) std::fputc('\n', out_);
  if (enabled_) std::fflush(out_);
}

}  // namespace capture_tool
