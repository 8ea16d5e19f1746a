// Kernel streaming (the stand-in for ks.h). Kernel code includes ntddk.h first; applications include windows.h
// first, which selects the application side.
#pragma once

#ifndef _WINDOWS_
#include "wdm.h"
// Windows declares these in wdm.h; the stand-in keeps them in their own header, reached from here.
#include "nt/registry.h"
#endif

#include "ks/ks_common.h"

#ifdef _WINDOWS_
#include "ks/ks_user.h"
#else
#include "ks/ks_avstream.h"
#endif
