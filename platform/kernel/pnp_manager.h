// The stand-in's PnP manager: one emulated machine with a PCI bus, into which tests plug boards and load the driver.
#pragma once

#include <memory>
#include <vector>

#include "nt/io.h"
#include "platform/kernel/pci_function.h"

typedef struct _KSDEVICE* PKSDEVICE;

namespace platform {

struct DeviceNode;

// Lookups the I/O manager and the bus driver use.
DeviceNode* NodeOfPhysicalDevice(PDEVICE_OBJECT device);
PciFunction& BoardOf(DeviceNode* node);
unsigned NextHardwareIdQuery(DeviceNode* node);

// One machine at a time. Constructing it loads the driver (DriverEntry); destroying it removes every device still
// present and stops the run if the driver still holds pool, IRPs, queued DPCs, set timers, queued work items or
// running system threads, as a verifying kernel does at unload. Common buffers still allocated then (quarantined
// memory) are listed in the debug log and freed, and every fault knob is turned off.
class Machine {
 public:
  explicit Machine(PDRIVER_INITIALIZE driverEntry);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  NTSTATUS DriverEntryStatus() const { return driverEntryStatus_; }

  // Plugs a board into a new slot, connects it to the bus (PciFunction::Connect) and runs AddDevice. The node stays
  // (failed) when Add fails. The board must outlive the machine, which disconnects it when it shuts down.
  DeviceNode* Plug(PciFunction& board);
  NTSTATUS AddStatus(DeviceNode* node) const;
  // IRP_MN_START_DEVICE with the board's resources; a failed start is followed by a remove, as PnP does.
  NTSTATUS Start(DeviceNode* node);
  NTSTATUS QueryRemove(DeviceNode* node);
  // IRP_MN_QUERY_STOP_DEVICE and, when it succeeds, IRP_MN_STOP_DEVICE.
  NTSTATUS Stop(DeviceNode* node);
  // IRP_MN_SURPRISE_REMOVAL: the board is gone; Remove follows when the test says so.
  void SurpriseRemove(DeviceNode* node);
  // IRP_MN_REMOVE_DEVICE; afterwards the node's objects are freed and its pool must be back.
  void Remove(DeviceNode* node);
  // A device power IRP to `state`.
  void SetPower(DeviceNode* node, DEVICE_POWER_STATE state);

  PKSDEVICE KsDeviceOf(DeviceNode* node) const;  // nullptr when Add failed or after Remove
  PDEVICE_OBJECT PhysicalDeviceOf(DeviceNode* node) const;
  bool IsStarted(DeviceNode* node) const;
  bool IsPresent(DeviceNode* node) const;  // plugged and not yet removed

 private:
  NTSTATUS SendPnp(DeviceNode* node, UCHAR minor, const IO_STACK_LOCATION* parameters = nullptr);
  void CheckNodePoolReturned(DeviceNode* node, const char* when);

  DRIVER_OBJECT driver_{};
  DRIVER_EXTENSION driverExtension_{};
  NTSTATUS driverEntryStatus_ = STATUS_UNSUCCESSFUL;
  std::vector<std::unique_ptr<DeviceNode>> nodes_;
};

}  // namespace platform
