// Reads a fake bus's event log per channel.
#include "tests/sim/bus_log.h"

#include <gtest/gtest.h>

#include "sim/family1/registers.h"
#include "tests/sim/board_on_bus.h"

namespace sim_test {

namespace reg = sim::family1::reg;

namespace {

// Collects what landed in [start, start + bytes) between one interrupt of a status bit and the next.
template <typename Entry, typename MakeEntry>
std::vector<Entry> Split(const std::vector<BusEvent>& events, uint64_t start, uint64_t bytes, uint32_t bit,
                         MakeEntry make) {
  std::vector<Entry> entries;
  bool written = false;
  uint64_t offset = 0, length = 0;
  std::vector<uint8_t> data;
  for (const BusEvent& event : events) {
    if (event.kind == BusEvent::Kind::kDma && event.busAddress >= start && event.busAddress < start + bytes) {
      if (!written) offset = event.busAddress - start;
      written = true;
      length += event.bytes;
      data.insert(data.end(), event.data.begin(), event.data.end());
    }
    if (event.kind == BusEvent::Kind::kInterrupt && (event.status & bit) != 0) {
      entries.push_back(make(event, written, offset, length, std::move(data)));
      written = false;
      offset = length = 0;
      data.clear();
    }
  }
  return entries;
}

}  // namespace

std::vector<VideoPart> VideoParts(const std::vector<BusEvent>& events, unsigned ch) {
  return Split<VideoPart>(
      events, BlockBusAddress(ch), kAudioAreaOffset, reg::VideoStatusBit(ch),
      [ch](const BusEvent& e, bool written, uint64_t offset, uint64_t bytes, std::vector<uint8_t> data) {
        return VideoPart{(e.partStatus[ch] & 1) != 0, e.partStatus[ch] >> 1, written, offset, bytes, std::move(data)};
      });
}

std::vector<AudioHalf> AudioHalves(const std::vector<BusEvent>& events, unsigned a) {
  const uint64_t area =
      a == reg::kLineIn ? BlockBusAddress(0) + kLineInAreaOffset : BlockBusAddress(a) + kAudioAreaOffset;
  return Split<AudioHalf>(events, area, 2 * reg::kAudioHalfStride, reg::AudioStatusBit(a),
                          [a](const BusEvent& e, bool written, uint64_t offset, uint64_t, std::vector<uint8_t> data) {
                            return AudioHalf{e.halfStatus[a], written, offset, std::move(data)};
                          });
}

void JoinTwoParts(const VideoPart& a, const VideoPart& b, uint64_t firstBytes, uint64_t frameBytes,
                  std::vector<uint8_t>& frame) {
  ASSERT_TRUE(a.written && b.written);
  EXPECT_EQ(a.offset, 0u);
  EXPECT_EQ(a.bytes, firstBytes);
  EXPECT_EQ(b.offset, firstBytes);
  EXPECT_EQ(b.bytes, frameBytes - firstBytes);
  frame = a.data;
  frame.insert(frame.end(), b.data.begin(), b.data.end());
}

}  // namespace sim_test
