// Device I/O control codes for applications (the stand-in for winioctl.h).
#pragma once

#include "windows.h"

#ifndef CTL_CODE
#define CTL_CODE(deviceType, function, method, access) (((deviceType) << 16) | ((access) << 14) | ((function) << 2) | (method))
#endif
#ifndef METHOD_NEITHER
#define METHOD_BUFFERED 0
#define METHOD_NEITHER 3
#endif
#define METHOD_IN_DIRECT 1
#define METHOD_OUT_DIRECT 2
#ifndef FILE_ANY_ACCESS
#define FILE_ANY_ACCESS 0
#define FILE_READ_ACCESS 0x0001
#define FILE_WRITE_ACCESS 0x0002
#endif
