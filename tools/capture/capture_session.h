// The application's part of a run: it finds and opens the board's capture filters, chooses each stream's format,
// runs the pins for the capture's duration while the inputs change as planned, and writes the streams' files (a
// .y4m per video stream, a .wav per audio stream) and the contact sheet.
#pragma once

#include <string>

#include "tools/capture/board_choice.h"
#include "tools/capture/emulated_machine.h"
#include "tools/capture/options.h"
#include "tools/capture/output_folder.h"
#include "tools/capture/summary.h"

namespace capture_tool {

// Fills `summary` and returns 0, or returns 1 (the capture failed) or 2 (a format the filter does not offer) with
// `error` set. A capture that ran but could not write a file, or whose reads failed, fills `summary` and returns 1.
// Every handle it opens is closed again before it returns.
int CaptureStreams(const Options& options, const BoardPlan& board, const OutputFolder& folder, EmulatedMachine& machine,
                   RunSummary& summary, std::string& error);

}  // namespace capture_tool
