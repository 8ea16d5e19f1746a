// The composition of a board family's Device on the second-generation life cycle: the device forms every family
// takes and the life cycle, so that the family declares only its own members and hooks.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/capture_device.h"
#include "driver/forms/device/second_generation.h"

namespace forms {

// A board family on the second-generation life cycle (start and stop without a Remove callback, the polling thread's
// own teardown of a vanished board, the video DPC and its path to the delivery).
template <class Desc, class Device, PKSERVICE_ROUTINE InterruptService>
struct SecondGenerationDevice : CaptureDevice<Desc, Device, InterruptService>, SecondGenerationLifeCycle<Desc, Device> {
};

}  // namespace forms
