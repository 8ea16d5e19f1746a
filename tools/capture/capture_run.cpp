// Running a capture: board, output folder, machine, the application's session, the summary.
#include "tools/capture/capture_run.h"

#include <cstdio>

#include "tools/capture/board_choice.h"
#include "tools/capture/capture_session.h"
#include "tools/capture/emulated_machine.h"
#include "tools/capture/output_folder.h"
#include "tools/capture/stop_signals.h"
#include "tools/capture/summary.h"

namespace capture_tool {
namespace {

const char* const kSummaryName = "summary.txt";

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "ostrel-capture: %s\n", message.c_str());
  if (code == 2) std::fprintf(stderr, "Try 'ostrel-capture --help'.\n");
  return code;
}

}  // namespace

int RunCapture(const Options& options) {
  std::string error;
  const std::optional<BoardPlan> board = ResolveBoard(options, error);
  if (!board) return Fail(2, error);
  const std::optional<OutputFolder> folder = OutputFolder::Prepare(options.output, error);
  if (!folder) return Fail(2, error);
  CatchStopSignals();
  std::vector<std::string> warnings;
  if (board->settings) warnings = SettingsWarnings(*board->settings);
  for (const std::string& warning : warnings) std::fprintf(stderr, "ostrel-capture: warning: %s\n", warning.c_str());

  EmulatedMachine machine(board->request);
  const BoardOutcome& outcome = machine.Outcome();
  if (!outcome.running) {
    return Fail(1, outcome.hardwareId + " (board family " + std::to_string(outcome.family) + "): " + outcome.problem);
  }

  RunSummary summary;
  summary.hardwareId = outcome.hardwareId;
  summary.family = outcome.family;
  summary.transport = TransportName(board->request.transport);
  summary.settings = board->settings;
  summary.asked = options.duration;
  summary.every = options.every;
  summary.removed = folder->Removed();
  summary.warnings = warnings;
  int code = CaptureStreams(options, *board, *folder, machine, summary, error);
  if (code == 2) return Fail(2, error);
  if (code != 0 && summary.streams.empty()) return Fail(code, error);

  const std::string text = SummaryText(summary);
  std::string why;
  const std::optional<std::string> path = folder->FilePath(kSummaryName, why);
  if (!path || !WriteWholeFile(*path, text.data(), text.size(), why)) {
    error += (error.empty() ? "" : "; ") + why;
    code = 1;
  }
  if (!options.quiet) std::printf("\n%s\nfiles in %s/\n", text.c_str(), folder->Path().c_str());
  if (options.driverLog) {
    std::printf("\ndriver log:\n");
    for (const std::string& line : machine.DriverLog()) std::printf("  %s\n", line.c_str());
  }
  if (code == 0 && summary.stopSignal != 0) return 128 + summary.stopSignal;
  return code == 0 ? 0 : Fail(code, error);
}

}  // namespace capture_tool
