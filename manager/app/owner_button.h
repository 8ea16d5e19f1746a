// Painting of the main window's owner-drawn buttons.
#pragma once

#include <windows.h>

// Paints one button: its face (disabled, accent for Save or while pressed, else the panel colour), its text centred
// on one line, and a focus rectangle while it has the keyboard focus.
void DrawOwnerButton(const DRAWITEMSTRUCT& item);
