// A family-6 board bound through the family's own device-callback table, so that its "HDVideo" filters are the
// family's video filters, and the family's ranges as a caller sends them.
#pragma once

#include <cstring>

#include "driver/families/f6/device/device.h"
#include "driver/families/f6/video/family6_ranges.h"
#include "tests/family6/family6_fixture.h"
#include "tests/support/video_filter_client.h"

namespace family6_video_testing {

using namespace video_client;
using family6_testing::ConfigWith;
using family6_testing::Input;

// The driver entry of a driver that binds every board through family6::DeviceDispatch.
PDRIVER_INITIALIZE FamilyDriverEntry();

class VideoBoard
    : public second_generation_testing::BoardMachine<family6::Device, sim::family6::Board6, family6::DeviceOf> {
 public:
  explicit VideoBoard(const sim::family6::BoardConfig& config = ConfigWith())
      : BoardMachine(config, FamilyDriverEntry()) {}
};

// Range `row` of the family's list as a caller sends it.
inline Bytes CallerRange(ULONG row) {
  Bytes range(sizeof(KS_DATARANGE_VIDEO));
  std::memcpy(range.data(), &family6::VideoDataRanges.Ranges[row], range.size());
  return range;
}

}  // namespace family6_video_testing
