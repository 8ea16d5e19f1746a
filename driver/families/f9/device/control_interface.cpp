// Board family 9's control device interface.
#include "driver/families/f9/device/control_interface.h"

namespace family9 {

// Takes the interface through two steps, registered then enabled, each recorded in its own flag,
// so a repeated call does only what is still missing and returns success when both are done.
NTSTATUS ControlInterface::EnableControlInterface(PDEVICE_OBJECT physicalDevice) {
  if (!m_bControlRegistered) {
    UNICODE_STRING reference;
    RtlInitUnicodeString(&reference, L"VyxCtrl");
    const NTSTATUS status = IoRegisterDeviceInterface(physicalDevice, &kControlInterfaceClass, &reference,
                                                      &m_ControlLink);
    if (!NT_SUCCESS(status)) {
      DbgPrint("[VYX_CTRL] IoRegisterDeviceInterface failed. status=0x%08X\n", static_cast<ULONG>(status));
      RtlZeroMemory(&m_ControlLink, sizeof m_ControlLink);  // holds nothing to free
      return status;
    }
    m_bControlRegistered = 1;
  }
  if (m_bControlEnabled) return STATUS_SUCCESS;
  const NTSTATUS status = IoSetDeviceInterfaceState(&m_ControlLink, TRUE);
  if (!NT_SUCCESS(status)) {
    DbgPrint("[VYX_CTRL] IoSetDeviceInterfaceState(TRUE) failed. status=0x%08X\n", static_cast<ULONG>(status));
    // The enabled flag is still 0 here, so this only frees the link name and clears the registered
    // flag; a later call registers afresh.
    DisableControlInterface();
    return status;
  }
  m_bControlEnabled = 1;
  return STATUS_SUCCESS;
}

void ControlInterface::DisableControlInterface() {
  if (m_bControlEnabled) {
    // Comes before the name is freed, since the call identifies the interface by it.
    IoSetDeviceInterfaceState(&m_ControlLink, FALSE);
    m_bControlEnabled = 0;
  }
  if (m_bControlRegistered) {
    // IoRegisterDeviceInterface allocated this buffer and left its release to the caller.
    RtlFreeUnicodeString(&m_ControlLink);
    m_bControlRegistered = 0;
    RtlZeroMemory(&m_ControlLink, sizeof m_ControlLink);
  }
}

}  // namespace family9
