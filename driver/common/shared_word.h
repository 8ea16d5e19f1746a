// 32-bit flags and counters that the interrupt routine, DPCs, work items and threads share without a lock.
// Each access is one untorn load or store, as a plain aligned word is on x86; acquire and release order them
// with the data they guard.
#pragma once

#include "driver/common/kernel.h"

inline LONG LoadShared(const volatile LONG& word) { return __atomic_load_n(&word, __ATOMIC_ACQUIRE); }
inline ULONG LoadShared(const volatile ULONG& word) { return __atomic_load_n(&word, __ATOMIC_ACQUIRE); }
inline void StoreShared(volatile LONG& word, LONG value) { __atomic_store_n(&word, value, __ATOMIC_RELEASE); }
inline void StoreShared(volatile ULONG& word, ULONG value) { __atomic_store_n(&word, value, __ATOMIC_RELEASE); }
