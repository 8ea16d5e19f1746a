// The user32 stand-in's child controls keep the documented behaviour the core relies on: CB_ERR and cleared
// selections, item removal, drop-down text, the enabled state, and window lifetimes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/manager/tessel_window.h"

namespace {

using tessel_test::ComboItems;
using tessel_test::ComboSelection;

HWND Create(const wchar_t* className, DWORD style = 0, HWND parent = nullptr) {
  return CreateWindowExW(0, className, L"text", style, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
}

LRESULT Add(HWND combo, const wchar_t* item) {
  return SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

TEST(Controls, ComboBoxSelectionFollowsTheDocumentedRules) {
  HWND combo = Create(L"ComboBox", CBS_DROPDOWNLIST);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(ComboSelection(combo), CB_ERR);
  EXPECT_EQ(Add(combo, L"a"), 0);
  EXPECT_EQ(Add(combo, L"b"), 1);
  EXPECT_EQ(Add(combo, L"c"), 2);
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(tessel_test::WindowText(combo), L"c") << "a drop-down list shows its selected item";
  EXPECT_FALSE(SetWindowTextW(combo, L"x"));

  // An index outside the list, -1 included, clears the selection and reports CB_ERR.
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 3, 0), CB_ERR);
  EXPECT_EQ(ComboSelection(combo), CB_ERR);
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
  EXPECT_EQ(ComboSelection(combo), CB_ERR);
  EXPECT_EQ(tessel_test::WindowText(combo), L"");

  // Removing an item before the selection moves the selection with its item; removing the selected item clears it.
  SendMessageW(combo, CB_SETCURSEL, 2, 0);
  EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(ComboSelection(combo), 1);
  EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 1, 0), 1);
  EXPECT_EQ(ComboSelection(combo), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 5, 0), CB_ERR);
  EXPECT_EQ(ComboItems(combo), std::vector<std::wstring>{L"b"});
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 1, 0), CB_ERR);

  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(SendMessageW(combo, CB_RESETCONTENT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(ComboSelection(combo), CB_ERR);
  EXPECT_TRUE(DestroyWindow(combo));
}

TEST(Controls, ListBoxKeepsItsLinesInOrder) {
  HWND list = Create(L"LISTBOX");
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"first"));
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"second"));
  EXPECT_EQ(tessel_test::ListLines(list), (std::vector<std::wstring>{L"first", L"second"}));
  EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 2, 0), LB_ERR);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
  // Sorted lists are not provided by the stand-in.
  EXPECT_EQ(Create(L"LISTBOX", 0x0002), nullptr);
  DestroyWindow(list);
}

TEST(Controls, EnableWindowReportsWhetherTheWindowWasDisabled) {
  HWND button = Create(L"BUTTON", WS_DISABLED);
  EXPECT_FALSE(IsWindowEnabled(button));
  EXPECT_TRUE(EnableWindow(button, TRUE));
  EXPECT_TRUE(IsWindowEnabled(button));
  EXPECT_FALSE(EnableWindow(button, TRUE));
  EXPECT_FALSE(EnableWindow(button, FALSE));
  EXPECT_FALSE(IsWindowEnabled(button));
  EXPECT_EQ(tessel_test::WindowText(button), L"text");
  EXPECT_TRUE(SetWindowTextW(button, L"Save"));
  EXPECT_EQ(tessel_test::WindowText(button), L"Save");
  DestroyWindow(button);
}

TEST(Controls, ChildWindowsNeedAParentAndDieWithIt) {
  EXPECT_EQ(Create(L"STATIC", WS_CHILD), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
  EXPECT_EQ(Create(L"EDIT"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));

  HWND parent = Create(L"STATIC");
  HWND child = Create(L"COMBOBOX", WS_CHILD | CBS_DROPDOWNLIST, parent);
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(DestroyWindow(parent));
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_EQ(SendMessageW(child, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(DestroyWindow(child));
}

}  // namespace
