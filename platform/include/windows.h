// The Win32 interface applications compile against on Linux (the stand-in for windows.h). Applications keep the
// host's wchar_t; the stand-in converts strings to UTF-16 where they cross to the machine.
#pragma once

#define _WINDOWS_

#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winreg.h"
#include "winuser.h"
