// Switching every text of the main window to the current interface language.
#pragma once

// Sets every language-dependent text (buttons, heading, labels, option items, board and channel lines, status line)
// in the language g_UiChinese names, keeping every selection.
void ApplyUiLanguage();
