// The class driver as the application side calls it (CreateFileW, KsCreatePin, KsCreateClock, DeviceIoControl,
// CloseHandle): plain types and UTF-16 only, so that code built with either width of wchar_t may include it.
// Results are NTSTATUS values; the application side maps them to Win32 errors.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ks/processing_times.h"

namespace platform {

using KsFileId = void*;
// A request that returned STATUS_PENDING ends here, on any thread, exactly once: its status and information.
using KsCompletion = std::function<void(int32_t status, uint64_t information)>;

// Opens the filter behind an enabled device-interface path.
int32_t OpenKsFilter(const std::u16string& path, KsFileId* file);
// Creates a pin on an open filter: `connect` is a KSPIN_CONNECT followed by its KSDATAFORMAT, `bytes` in all.
int32_t CreateKsPin(KsFileId filter, const void* connect, uint32_t bytes, KsFileId* pin);
// Creates a clock object (the machine's default clock) on an open filter or pin.
int32_t CreateKsClock(KsFileId parent, KsFileId* clock);
// IOCTL_KS_PROPERTY and IOCTL_KS_READ_STREAM. A request that finishes at once returns its status and *information; a
// read waiting for frames returns STATUS_PENDING and calls `completion` later.
int32_t KsDeviceControl(KsFileId file, uint32_t code, const void* input, uint32_t inputBytes, void* output,
                        uint32_t outputBytes, uint64_t* information, KsCompletion completion);
// Cancels the pending reads of a pin.
void CancelKsIo(KsFileId file);
// Closes a filter, pin or clock, once no call on it is still running. A closing pin's pending reads complete as
// cancelled before this returns.
void CloseKsFile(KsFileId file);

// How long the minidriver's passes took per frame the pin delivered with data (processing_times.h); false when `pin`
// is no open pin. The machine's own measure, which Windows does not offer.
bool KsPinProcessingTimes(KsFileId pin, ProcessingTimes* times);

// How the class driver turns an application's handle into one of its files (for properties that carry handles,
// such as the master clock). The application side installs it.
void SetApplicationHandleResolver(void* (*resolve)(const void* handle));

}  // namespace platform
