// user32 for applications (the stand-in for winuser.h): child controls of the classes COMBOBOX, LISTBOX, BUTTON and
// STATIC as windows that keep their items, selection, text and enabled state. Nothing is painted and there is no
// message loop: SendMessageW acts on the control at once.
#pragma once

#include "windef.h"

typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef struct HMENU__* HMENU;

#define WS_OVERLAPPED 0x00000000L
#define WS_TABSTOP 0x00010000L
#define WS_VSCROLL 0x00200000L
#define WS_BORDER 0x00800000L
#define WS_DISABLED 0x08000000L
#define WS_VISIBLE 0x10000000L
#define WS_CHILD 0x40000000L

#define BS_PUSHBUTTON 0x00000000L
#define BS_OWNERDRAW 0x0000000BL
#define CBS_DROPDOWNLIST 0x0003L
#define LBS_NOTIFY 0x0001L

#define CB_ERR (-1)
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E

#define LB_ERR (-1)
#define LB_ADDSTRING 0x0180
#define LB_RESETCONTENT 0x0184
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B

// Creates a control of one of the four classes (case-insensitive); a WS_CHILD window needs a parent.
EXTERN_C HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                     LPVOID param);
// Destroys the window and its children.
EXTERN_C BOOL WINAPI DestroyWindow(HWND window);
EXTERN_C LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Returns whether the window was disabled before the call.
EXTERN_C BOOL WINAPI EnableWindow(HWND window, BOOL enable);
EXTERN_C BOOL WINAPI IsWindowEnabled(HWND window);
EXTERN_C BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);
// A drop-down list's text is its selected item's.
EXTERN_C int WINAPI GetWindowTextW(HWND window, LPWSTR text, int maxCount);
EXTERN_C int WINAPI GetWindowTextLengthW(HWND window);
