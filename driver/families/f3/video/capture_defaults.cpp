// Board family 3's answer to the private property set's defaults item.
#include "driver/families/f3/video/capture_defaults.h"

namespace family3 {

NTSTATUS GetCaptureSettingsDefaults(PIRP irp, PKSIDENTIFIER /*request*/, PVOID data) {
  *static_cast<ULONG*>(data) = kDefaultCaptureSettings;
  irp->IoStatus.Information = sizeof(ULONG);
  return STATUS_SUCCESS;
}

}  // namespace family3
