// Reading another process's window through messages that the system marshals between processes.
#include "tests/manager_gui/window_reader.h"

namespace {

// Reads the state of a window through its handle, and the pixels it shows from the screen.
// ReadChildren gathers text, class, state and style for each child and uses ToClient to turn
// screen rectangles into the parent's client coordinates, the system the layout is written in. The
// pixel functions go the other way, from client to screen coordinates, and copy what the screen
// shows there, so a window lying on top would be read instead. WaitUntil is the polling loop for
// state that changes in the other process's own time.
RECT ToClient(HWND parent, RECT screenRect) {
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&screenRect), 2);
  return screenRect;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  // The 64-bit tick count does not wrap in practice, so the sum can be compared directly.
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    if (condition()) return true;
    // The deadline is tested after the condition, so the condition runs at least once even with a
    // timeout of 0, and once more after the sleep that passes the deadline.
    if (GetTickCount64() > deadline) return false;
    Sleep(50);
  }
}

HWND WaitForWindow(const wchar_t* className, DWORD timeoutMs) {
  HWND window = nullptr;
  WaitUntil([&] { return (window = FindWindowW(className, nullptr)) != nullptr && IsWindowVisible(window); },
            timeoutMs);
  return window;
}

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  // The reported length can be larger than the text copied, so the string is cut to the count
  // returned, which leaves out the terminator.
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

RECT ClientRect(HWND window) {
  RECT rect = {};
  GetClientRect(window, &rect);
  return rect;
}

std::vector<ControlInfo> ReadChildren(HWND parent) {
  std::vector<ControlInfo> children;
  // Children are kept in creation order: the first created is the first child.
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    ControlInfo info = {};
    info.window = child;
    info.className = ClassName(child);
    info.text = WindowText(child);
    info.enabled = IsWindowEnabled(child) != FALSE;
    info.visible = IsWindowVisible(child) != FALSE;
    GetWindowRect(child, &info.rect);
    info.rect = ToClient(parent, info.rect);
    info.style = GetWindowLongW(child, GWL_STYLE);
    info.id = GetDlgCtrlID(child);
    children.push_back(info);
  }
  return children;
}

std::vector<std::wstring> ComboItems(HWND combo) {
  std::vector<std::wstring> items;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    // An error length of -1 is treated as 0; the extra character holds the terminator that the
    // control writes.
    std::wstring item(static_cast<size_t>(length < 0 ? 0 : length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
    // The length message may overstate the size, so the item ends at its first null; a leftover
    // null would make it unequal to the expected text.
    item.resize(wcslen(item.c_str()));
    items.push_back(item);
  }
  return items;
}

int ComboSelection(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

std::vector<std::wstring> ListItems(HWND list) {
  std::vector<std::wstring> items;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    std::wstring item(static_cast<size_t>(length < 0 ? 0 : length) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
    item.resize(wcslen(item.c_str()));
    items.push_back(item);
  }
  return items;
}

COLORREF ScreenPixel(HWND window, int x, int y) {
  POINT point = {x, y};
  ClientToScreen(window, &point);
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, point.x, point.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

std::vector<COLORREF> ScreenPixels(HWND window, RECT area) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  POINT origin = {area.left, area.top};
  ClientToScreen(window, &origin);
  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof(format.bmiHeader);
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;  // top-down rows
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
  std::vector<COLORREF> pixels;
  const auto* bgrx = static_cast<const BYTE*>(bits);
  // Rows of 32-bit pixels have no padding, so one index runs through them all: at width 4, pixel
  // (1, 2) is i = 9, at byte 36. Bytes are stored blue first, hence the reversed order for RGB. If
  // the bitmap could not be created, `bits` is null and the result is empty.
  for (int i = 0; bgrx && i < width * height; ++i) pixels.push_back(RGB(bgrx[4 * i + 2], bgrx[4 * i + 1], bgrx[4 * i]));
  // A bitmap cannot be deleted while it is selected into a device context, so the previous one
  // goes back first.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}
