// The kernel interface that driver code compiles against on Linux (the stand-in for the Windows DDK's wdm.h).
#pragma once

#include "nt/ntdef.h"
#include "nt/rtl.h"
#include "nt/ke.h"
#include "nt/ex.h"
#include "nt/io.h"
#include "nt/dma.h"
#include "nt/mm.h"
#include "nt/hal.h"
#include "nt/ps.h"
#include "nt/zw.h"
#include "nt/dbg.h"
