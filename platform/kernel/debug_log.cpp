// The kernel debugger's output sink.
#include "platform/kernel/debug_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

struct Log {
  std::mutex lock;
  std::vector<std::string> lines;
  bool lastOpen = false;  // the last line has not seen its newline yet
};

Log& TheLog() {
  static Log log;
  return log;
}

bool EchoEnabled() {
  static const bool echo = [] {
    const char* value = std::getenv("OSTREL_LOG");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return echo;
}

}  // namespace

void AppendDebugOutput(const std::string& text) {
  Log& log = TheLog();
  std::lock_guard<std::mutex> guard(log.lock);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    if (log.lastOpen) log.lines.back() += piece;
    else log.lines.push_back(piece);
    log.lastOpen = end == std::string::npos;
    start = end == std::string::npos ? text.size() : end + 1;
  }
  if (EchoEnabled()) {
    std::fputs(text.c_str(), stderr);
  }
}

std::vector<std::string> DebugLogLines() {
  Log& log = TheLog();
  std::lock_guard<std::mutex> guard(log.lock);
  return log.lines;
}

void ClearDebugLog() {
  Log& log = TheLog();
  std::lock_guard<std::mutex> guard(log.lock);
  log.lines.clear();
  log.lastOpen = false;
}

std::vector<std::string> DebugLogLinesWith(const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& line : DebugLogLines())
    if (line.find(text) != std::string::npos) found.push_back(line);
  return found;
}

bool DebugLogContains(const std::string& text) { return !DebugLogLinesWith(text).empty(); }

}  // namespace platform
