// Board family 9's control device interface: registered and enabled at every start of the board, disabled with its
// link name released at stop and when the board's context goes. Nothing opens it, and the driver installs no request
// handler for it: a create on it finds no create item and fails in the class driver. Any handler added later needs
// an access check of its own.
#pragma once

#include "driver/common/kernel.h"

namespace family9 {

// GUID_DEVINTERFACE_VYX_CTRL {7CFF7E2D-8F6B-4F6A-AE6A-2A0A0A710001}.
inline constexpr GUID kControlInterfaceClass = {
    0x7CFF7E2D, 0x8F6B, 0x4F6A, {0xAE, 0x6A, 0x2A, 0x0A, 0x0A, 0x71, 0x00, 0x01}};

// The Device derives from this. Both flags and the link name change only at Start, Stop and the context's release,
// which the class driver serialises for one device; all at PASSIVE_LEVEL.
struct ControlInterface {
  UNICODE_STRING m_ControlLink;  // the interface's symbolic link name while registered, else empty
  UCHAR m_bControlRegistered;    // m_ControlLink holds the name IoRegisterDeviceInterface gave
  UCHAR m_bControlEnabled;       // the interface is enabled

  // Registers the interface of `physicalDevice` under the reference string "VyxCtrl" (once per start: the name is
  // released at each stop) and enables it. A failed enable leaves the interface neither enabled nor registered.
  NTSTATUS EnableControlInterface(PDEVICE_OBJECT physicalDevice);

  // Disables the interface if enabled and releases its link name if held; nothing when neither.
  void DisableControlInterface();
};

}  // namespace family9
