// IOCTL_KS_PROPERTY: the class driver captures the request and the value buffer, finds the item in the object's
// automation tables (the minidriver's first, then the class driver's own), checks the sizes the item states and
// calls its handler; and the answer forms its own handlers share.
#pragma once

#include <vector>

#include "ks.h"

namespace platform {

struct FileObject;

// Handles one property request on `file`. `input` holds the KSPROPERTY (and what follows it), `output` the value.
NTSTATUS HandlePropertyRequest(FileObject* file, const void* input, ULONG inputBytes, void* output, ULONG outputBytes,
                               ULONG_PTR* information);

// The value buffer length of the request an IRP carries.
ULONG OutputLengthOf(PIRP irp);
ULONG InputLengthOf(PIRP irp);

// A fixed-size answer: a size query (no buffer) gets STATUS_BUFFER_OVERFLOW with the size, a short buffer
// STATUS_BUFFER_TOO_SMALL.
NTSTATUS AnswerBytes(PIRP irp, PVOID data, const void* answer, ULONG answerBytes);
// A KSMULTIPLE_ITEM of `items` (each padded to 8 bytes). A buffer of a ULONG gets the total size, one of the header
// gets the header; otherwise as AnswerBytes.
struct ItemBytes {
  const void* bytes;
  ULONG size;
};
NTSTATUS AnswerMultipleItem(PIRP irp, PVOID data, const std::vector<ItemBytes>& items);

// The class driver's own properties of filters, pins and clocks.
const KSAUTOMATION_TABLE& FilterClassAutomation();
const KSAUTOMATION_TABLE& PinClassAutomation();
const KSAUTOMATION_TABLE& ClockClassAutomation();

}  // namespace platform
