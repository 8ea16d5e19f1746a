// Pool tags written as they read in pool tools (memory order), so "VyCr" shows as "VyCr".
#pragma once

#include "driver/common/kernel.h"

constexpr ULONG PoolTag(const char (&text)[5]) {
  return static_cast<ULONG>(static_cast<unsigned char>(text[0])) |
         static_cast<ULONG>(static_cast<unsigned char>(text[1])) << 8 |
         static_cast<ULONG>(static_cast<unsigned char>(text[2])) << 16 |
         static_cast<ULONG>(static_cast<unsigned char>(text[3])) << 24;
}
