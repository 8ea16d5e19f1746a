// The video pin form over the two-channel test family: the work frames a pin owns and the pool tag of its format
// copy come from the family's description, and the pin gives back what it took.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "driver/common/ks_guids.h"
#include "driver/forms/video/video_pin.h"
#include "platform/kernel/pool.h"
#include "platform/ks/object_bag.h"
#include "tests/forms/two_channel_family.h"

namespace {

using Family = two_channel::VideoFamily;
using Filter = forms::CVideoCaptureFilter<Family>;
using Pin = forms::CVideoCapturePin<Family>;

constexpr size_t kWorkFrameBytes = 64 * 16 * 2;  // the test family's frames

// Outstanding pool blocks with `tag`, and of `bytes` when that is not 0.
size_t BlocksOf(uint32_t tag, size_t bytes = 0) {
  size_t count = 0;
  for (const platform::PoolBlock& block : platform::OutstandingPool())
    if (block.tag == tag && (bytes == 0 || block.bytes == bytes)) ++count;
  return count;
}

TEST(VideoPinForm, TakesTheFamilysWorkFramesAndTagsItsFormatCopyAsTheFamilySays) {
  platform::ControlMutex mutex;
  mutex.Acquire("test");
  platform::ObjectBag bag(mutex);
  struct {
    KSDATAFORMAT format;
    KS_VIDEOINFOHEADER info;
  } connection{};
  connection.format.FormatSize = sizeof connection;
  connection.format.Specifier = ks_guids::kSpecifierVideoInfo;
  KS_BITMAPINFOHEADER& bmi = connection.info.bmiHeader;
  bmi = {sizeof(KS_BITMAPINFOHEADER), 64, 16, 1, 16, ks_guids::kFourccYuy2, 64 * 16 * 2, 0, 0, 0, 0};
  KSPIN ksPin{};
  ksPin.Bag = &bag;
  ksPin.ConnectionFormat = &connection.format;
  two_channel::Device device;
  Filter filter{};
  const size_t framesBefore = BlocksOf(0, kWorkFrameBytes);

  auto* pin = new (NonPagedPoolNx, Family::kPinTag) Pin(&ksPin, &device, &filter);
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(BlocksOf(0, kWorkFrameBytes), framesBefore + 3) << "the family's decode, scale and rotate frames";
  EXPECT_TRUE(pin->m_pDecodeBuffer != nullptr && pin->m_pScaleBuffer != nullptr && pin->m_pRotateBuffer != nullptr);

  const PKS_VIDEOINFOHEADER copy = pin->CaptureConnectionFormat();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->bmiHeader.biWidth, 64);
  EXPECT_EQ(BlocksOf(Family::kPinFormatTag), 1u) << "the format copy carries the family's format-copy tag";
  EXPECT_EQ(BlocksOf(Family::kPinBufferTag), 0u) << "and not the message-frame buffer's";

  delete pin;
  EXPECT_EQ(BlocksOf(0, kWorkFrameBytes), framesBefore) << "the work frames go with the pin";
  bag.FreeAll();
  EXPECT_EQ(BlocksOf(Family::kPinFormatTag), 0u) << "the format copy goes with the pin's bag";
  mutex.Release("test");
}

}  // namespace
