// The kernel interface that driver code compiles against on Linux (the stand-in for the Windows DDK's wdm.h).
#pragma once

#include "nt/ntdef.h"
#include "nt/rtl.h"
#include "nt/ke.h"
#include "nt/ex.h"
#include "nt/io.h"
#include "nt/dbg.h"
