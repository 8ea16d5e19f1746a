// user32's child controls without painting or a message loop: COMBOBOX, LISTBOX, BUTTON and STATIC windows that keep
// their items, selection, text and enabled state, changed and read through the calls and messages applications use.
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/user/user_handles.h"

namespace platform::user {
namespace {

enum class ControlClass { kComboBox, kListBox, kButton, kStatic };

// Sorted lists are not provided: a control that asks for one is refused rather than left unsorted.
constexpr DWORD kCbsSort = 0x0100;
constexpr DWORD kLbsSort = 0x0002;

class Window : public UserObject {
 public:
  Window(ControlClass controlClass, HWND parent, DWORD style, const wchar_t* text)
      : UserObject(ObjectKind::kWindow),
        controlClass(controlClass),
        parent(parent),
        enabled((style & WS_DISABLED) == 0),
        text(text != nullptr ? text : L"") {}

  const ControlClass controlClass;
  const HWND parent;
  std::vector<HWND> children;
  bool enabled;
  std::wstring text;
  std::vector<std::wstring> items;  // combo and list boxes, in the order they were added
  int selection = -1;               // combo boxes: the selected item, -1 for none
};

std::shared_ptr<Window> WindowOf(HWND window) {
  std::shared_ptr<Window> found = Reference<Window>(window, ObjectKind::kWindow);
  if (found == nullptr) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return found;
}

bool SameClassName(const wchar_t* a, const wchar_t* b) {
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (std::towupper(*a) != std::towupper(*b)) return false;
  return *a == *b;
}

bool ClassOfName(const wchar_t* name, ControlClass* controlClass) {
  static const struct {
    const wchar_t* name;
    ControlClass controlClass;
  } kClasses[] = {{L"COMBOBOX", ControlClass::kComboBox},
                  {L"LISTBOX", ControlClass::kListBox},
                  {L"BUTTON", ControlClass::kButton},
                  {L"STATIC", ControlClass::kStatic}};
  for (const auto& known : kClasses) {
    if (name == nullptr || !SameClassName(name, known.name)) continue;
    *controlClass = known.controlClass;
    return true;
  }
  return false;
}

// An item index from a message's wParam (-1 travels as all ones); -1 when it names no item.
int ItemIndex(const Window& window, WPARAM wParam) {
  const auto index = static_cast<LONG_PTR>(wParam);
  return index >= 0 && static_cast<size_t>(index) < window.items.size() ? static_cast<int>(index) : -1;
}

// Copies an item with its terminator into the caller's buffer, which the caller sized with the ...GETTEXTLEN message.
LRESULT CopyItem(const Window& window, WPARAM wParam, LPARAM lParam) {
  const int index = ItemIndex(window, wParam);
  if (index < 0 || lParam == 0) return -1;
  const std::wstring& item = window.items[static_cast<size_t>(index)];
  std::copy(item.c_str(), item.c_str() + item.size() + 1, reinterpret_cast<wchar_t*>(lParam));
  return static_cast<LRESULT>(item.size());
}

LRESULT AddItem(Window& window, LPARAM lParam) {
  if (lParam == 0) return -1;
  window.items.emplace_back(reinterpret_cast<const wchar_t*>(lParam));
  return static_cast<LRESULT>(window.items.size() - 1);
}

LRESULT ComboBoxMessage(Window& combo, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case CB_ADDSTRING:
      return AddItem(combo, lParam);
    case CB_DELETESTRING: {
      const int index = ItemIndex(combo, wParam);
      if (index < 0) return CB_ERR;
      combo.items.erase(combo.items.begin() + index);
      if (combo.selection == index)
        combo.selection = -1;
      else if (combo.selection > index)
        --combo.selection;
      return static_cast<LRESULT>(combo.items.size());
    }
    case CB_GETCOUNT:
      return static_cast<LRESULT>(combo.items.size());
    case CB_GETCURSEL:
      return combo.selection;
    case CB_SETCURSEL:
      // An index outside the list, -1 included, clears the selection and reports CB_ERR.
      combo.selection = ItemIndex(combo, wParam);
      return combo.selection;
    case CB_GETLBTEXTLEN: {
      const int index = ItemIndex(combo, wParam);
      return index < 0 ? CB_ERR : static_cast<LRESULT>(combo.items[static_cast<size_t>(index)].size());
    }
    case CB_GETLBTEXT:
      return CopyItem(combo, wParam, lParam);
    case CB_RESETCONTENT:
      combo.items.clear();
      combo.selection = -1;
      return 0;
    default:
      return 0;
  }
}

LRESULT ListBoxMessage(Window& list, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LB_ADDSTRING:
      return AddItem(list, lParam);
    case LB_GETCOUNT:
      return static_cast<LRESULT>(list.items.size());
    case LB_GETTEXTLEN: {
      const int index = ItemIndex(list, wParam);
      return index < 0 ? LB_ERR : static_cast<LRESULT>(list.items[static_cast<size_t>(index)].size());
    }
    case LB_GETTEXT:
      return CopyItem(list, wParam, lParam);
    case LB_RESETCONTENT:
      list.items.clear();
      return 0;
    default:
      return 0;
  }
}

// What GetWindowTextW reads: a drop-down list shows its selected item.
std::wstring TextOf(const Window& window) {
  if (window.controlClass != ControlClass::kComboBox) return window.text;
  return window.selection >= 0 ? window.items[static_cast<size_t>(window.selection)] : std::wstring();
}

}  // namespace
}  // namespace platform::user

using platform::user::ControlClass;
using platform::user::Window;
using platform::user::WindowOf;

EXTERN_C HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                     LPVOID param) {
  ControlClass controlClass = ControlClass::kStatic;
  if (!platform::user::ClassOfName(className, &controlClass)) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if ((controlClass == ControlClass::kComboBox && (style & platform::user::kCbsSort) != 0) ||
      (controlClass == ControlClass::kListBox && (style & platform::user::kLbsSort) != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<Window> parentWindow;
  if (parent != nullptr && (parentWindow = WindowOf(parent)) == nullptr) return nullptr;
  if ((style & WS_CHILD) != 0 && parentWindow == nullptr) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  auto handle = static_cast<HWND>(
      platform::user::InsertHandle(std::make_shared<Window>(controlClass, parent, style, windowName)));
  if (parentWindow != nullptr) parentWindow->children.push_back(handle);
  return handle;
}

EXTERN_C BOOL WINAPI DestroyWindow(HWND window) {
  auto destroyed = std::static_pointer_cast<Window>(
      platform::user::RemoveHandle(window, platform::user::ObjectKind::kWindow));
  if (destroyed == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  for (HWND child : destroyed->children) DestroyWindow(child);
  if (std::shared_ptr<Window> parent = platform::user::Reference<Window>(destroyed->parent,
                                                                          platform::user::ObjectKind::kWindow))
    std::erase(parent->children, window);
  return TRUE;
}

EXTERN_C LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> target = WindowOf(window);
  if (target == nullptr) return 0;
  switch (target->controlClass) {
    case ControlClass::kComboBox:
      return platform::user::ComboBoxMessage(*target, message, wParam, lParam);
    case ControlClass::kListBox:
      return platform::user::ListBoxMessage(*target, message, wParam, lParam);
    default:
      return 0;
  }
}

EXTERN_C BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
  std::shared_ptr<Window> target = WindowOf(window);
  if (target == nullptr) return FALSE;
  const bool wasDisabled = !target->enabled;
  target->enabled = enable != FALSE;
  return wasDisabled ? TRUE : FALSE;
}

EXTERN_C BOOL WINAPI IsWindowEnabled(HWND window) {
  std::shared_ptr<Window> target = WindowOf(window);
  return target != nullptr && target->enabled ? TRUE : FALSE;
}

EXTERN_C BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) {
  std::shared_ptr<Window> target = WindowOf(window);
  if (target == nullptr) return FALSE;
  if (target->controlClass == ControlClass::kComboBox) return FALSE;  // a drop-down list has no text of its own
  target->text = text != nullptr ? text : L"";
  return TRUE;
}

EXTERN_C int WINAPI GetWindowTextW(HWND window, LPWSTR text, int maxCount) {
  std::shared_ptr<Window> target = WindowOf(window);
  if (target == nullptr || text == nullptr || maxCount <= 0) return 0;
  const std::wstring shown = platform::user::TextOf(*target);
  const size_t copied = std::min(shown.size(), static_cast<size_t>(maxCount - 1));
  std::copy(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(copied), text);
  text[copied] = 0;
  return static_cast<int>(copied);
}

EXTERN_C int WINAPI GetWindowTextLengthW(HWND window) {
  std::shared_ptr<Window> target = WindowOf(window);
  return target != nullptr ? static_cast<int>(platform::user::TextOf(*target).size()) : 0;
}
