// Checks that every text of Tessel's window fits its control, measured with the font the control draws it in.
#pragma once

#include <windows.h>

#include "tests/manager_gui/expected_window.h"

// The layout's font at `dpi`, as Tessel creates it; the caller deletes it.
HFONT CreateExpectedFont(ExpectedFont font, int dpi);

// Each label's text (and, for the status line, every status message in `language`) wrapped the way a static control
// wraps it must need no more lines and no more width than the label has; each button's text, drawn on one line, must
// fit its button. Each label must also show exactly its text drawn in the font used for measuring, so that the
// measurement is made with the control's own font.
void CheckTextsFit(HWND window, int dpi, Language language);
