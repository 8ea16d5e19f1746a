// The stand-in's I/O manager pieces that the class driver and the PnP manager share.
#pragma once

#include "nt/io.h"

namespace platform {

// A device object of `driver` with a zeroed extension of `extensionBytes`.
PDEVICE_OBJECT CreateDeviceObject(PDRIVER_OBJECT driver, size_t extensionBytes, CCHAR stackSize);
void DeleteDeviceObject(PDEVICE_OBJECT device);
// Attaches `device` on top of `target`'s stack; returns the device it now sends IRPs down to.
PDEVICE_OBJECT AttachDevice(PDEVICE_OBJECT device, PDEVICE_OBJECT target);
void DetachDevice(PDEVICE_OBJECT lower);

// Sends a fresh IRP with one prepared stack location down `device`'s stack and waits for its completion.
struct IrpRequest {
  UCHAR major = 0;
  UCHAR minor = 0;
  IO_STACK_LOCATION parameters{};  // Parameters copied into the first location
};
NTSTATUS SendIrpAndWait(PDEVICE_OBJECT device, const IrpRequest& request, ULONG_PTR* information = nullptr);

// Forwards `irp` to the next lower device synchronously and returns its final status.
NTSTATUS ForwardIrpAndWait(PDEVICE_OBJECT lower, PIRP irp);

// IRPs allocated and not yet freed, for leak reports.
size_t OutstandingIrps();

}  // namespace platform
