// The kernel interface that driver code compiles against on Linux (the stand-in for the Windows DDK's ntddk.h).
#pragma once

#include "wdm.h"
