// A family-7 board bound through the family's own device-callback table, so that its "HDVideo" filters are the
// family's video filters, and the family's ranges as a caller sends them.
#pragma once

#include <cstring>

#include "driver/families/f7/device/device.h"
#include "driver/families/f7/video/family7_ranges.h"
#include "tests/family7/family7_fixture.h"
#include "tests/support/video_filter_client.h"

namespace family7_video_testing {

using namespace video_client;
using family7_testing::ConfigWith;
using family7_testing::Input;

// The driver entry of a driver that binds every board through family7::DeviceDispatch.
PDRIVER_INITIALIZE FamilyDriverEntry();

class VideoBoard
    : public second_generation_testing::BoardMachine<family7::Device, sim::family7::Board7, family7::DeviceOf> {
 public:
  explicit VideoBoard(const sim::family7::BoardConfig& config = ConfigWith())
      : BoardMachine(config, FamilyDriverEntry()) {}
};

// Range `row` of the family's list as a caller sends it.
inline Bytes CallerRange(ULONG row) {
  Bytes range(sizeof(KS_DATARANGE_VIDEO));
  std::memcpy(range.data(), &family7::VideoDataRanges.Ranges[row], range.size());
  return range;
}

}  // namespace family7_video_testing
