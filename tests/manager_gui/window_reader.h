// Reading another process's window from outside: its children in creation order, their texts, states, positions,
// list items, and pixels of the screen.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// What one child control shows; `rect` is in the parent's client coordinates.
struct ControlInfo {
  HWND window;
  std::wstring className;
  std::wstring text;
  bool enabled;
  bool visible;
  RECT rect;
  LONG style;
  int id;
};

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Polls `condition` every 50 ms until it holds or `timeoutMs` passes; returns whether it held.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);

// The top-level window of class `className`, waiting up to `timeoutMs` for it; nullptr when none appears.
HWND WaitForWindow(const wchar_t* className, DWORD timeoutMs);

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);
RECT ClientRect(HWND window);
// The direct children of `parent`, first created first.
std::vector<ControlInfo> ReadChildren(HWND parent);

std::vector<std::wstring> ComboItems(HWND combo);
int ComboSelection(HWND combo);
std::vector<std::wstring> ListItems(HWND list);

// The colour on the screen at a point of `window`'s client area.
COLORREF ScreenPixel(HWND window, int x, int y);
// The colours on the screen of a rectangle of `window`'s client area, row by row.
std::vector<COLORREF> ScreenPixels(HWND window, RECT area);
