// Family 1's input rule for the polling thread, and the thread's routine.
#include "driver/families/f1/device/device.h"
#include "driver/lib/ks/input_geometry.h"

namespace family1 {

void KSThread(PVOID context) {
  static_cast<Device*>(context)->RunPollingLoop();
  PsTerminateSystemThread(STATUS_SUCCESS);
}

// The accepted geometries, of which only those whose frames fit the capture buffers in the board's transport.
bool Device::AcceptsInput(ULONG width, ULONG height, ULONG interlaced) {
  return IsSupportedInputFormat(width, height, interlaced) && forms::IsDeliverableGeometry(m_nTransport, width, height);
}

}  // namespace family1
