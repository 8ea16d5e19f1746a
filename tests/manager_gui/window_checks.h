// Checks of Tessel's window as read from outside: frame, controls, the no-board state, colours, keyboard focus.
#pragma once

#include <windows.h>

#include "tests/manager_gui/expected_window.h"

// Class, title and client size at `dpi`.
void CheckWindowFrame(HWND window, int dpi);
// Every control in creation order: class, id, style, visibility, rectangle at `dpi`, font and text in `language`.
void CheckControls(HWND window, int dpi, Language language);
// The option lists' items in `language` with the given selections (-1 for none).
void CheckOptionLists(HWND window, Language language, int frameRate, int mft, int resolution);
// What a machine without capture boards shows: empty device and channel lists, option lists without selection and
// disabled, Save and Restore Defaults disabled, the no-board status in `language`.
void CheckNoBoardState(HWND window, Language language);
// The theme's colours on the screen: sidebar, background, channel list, button faces and text colours in the
// no-board state.
void CheckColours(HWND window, int dpi);
// The faces of Save (accent colour though not pressed) and Restore Defaults, and Save's text, once both are enabled.
void CheckEnabledButtonFaces(HWND window, int dpi);
// Tab moves the focus through the enabled controls in creation order, and the focused button shows its focus
// rectangle.
void CheckTabOrder(HWND window, int dpi);
