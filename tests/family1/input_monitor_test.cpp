// The polling thread on a running board: inputs without a usable geometry, picture controls pushed to the board,
// and the busy wait's counter conversion.
#include <gtest/gtest.h>

#include "driver/common/performance_counter.h"
#include "sim/family1/registers.h"
#include "tests/family1/family1_fixture.h"

namespace {

using family1_testing::Family1Board;
using test_support::WaitUntil;
namespace simreg = sim::family1::reg;

TEST(InputMonitor, AnInputReportingAnEmptyGeometryCountsAsNoSignal) {
  sim::family1::BoardConfig config;
  config.deviceId = pci_ids::family1::kDual;
  config.inputs[0] = sim::InputState{true, 0, 1080, false, family1_testing::kInputRate, false};
  config.inputs[1] = sim::InputState{true, 1920, 0, false, family1_testing::kInputRate, false};
  Family1Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family1::Device* device = machine.Device();
  family1_testing::SlotClient client(device, 0, 0);
  device->StartVideoChannel(0);
  device->StartVideoChannel(1);
  // Let the thread poll both channels many times over.
  const uint64_t parts = machine.Board().Counters().video[0].partsSignalled;
  ASSERT_TRUE(WaitUntil([&] { return machine.Board().Counters().video[0].partsSignalled > parts + 20; }));
  EXPECT_EQ(LoadShared(device->m_bNoSignal[0]), 1);
  EXPECT_EQ(LoadShared(device->m_bNoSignal[1]), 1);
  EXPECT_EQ(LoadShared(device->m_ChannelFormat[0][0].InputWidth), 1920u) << "an unusable geometry is never stored";
  EXPECT_EQ(LoadShared(device->m_VideoSlots[0].States[0][0].Full), 0u);

  // The same input with a usable size streams.
  machine.Board().SetInput(0, sim::InputState{true, 640, 480, false, family1_testing::kInputRate, false});
  EXPECT_TRUE(WaitUntil([&] { return LoadShared(device->m_bNoSignal[0]) == 0 && LoadShared(device->m_VideoSlots[0].States[0][0].Full) != 0; }));
  device->StopVideoChannel(0);
  device->StopVideoChannel(1);
}

TEST(InputMonitor, PictureControlsReachTheBoardOneByteEachAndStayAsSet) {
  Family1Board machine;  // firmware 123: the board applies the picture controls itself
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family1::Device* device = machine.Device();
  ASSERT_EQ(device->m_bHwProcAmp, 1u);
  StoreShared(device->m_nBrightness[2], 0x1FF);  // values outside a byte are stored as they came
  StoreShared(device->m_nContrast[2], -1);
  StoreShared(device->m_nHue[2], 0x10);
  StoreShared(device->m_nSaturation[2], 0x345);
  EXPECT_TRUE(WaitUntil([&] { return machine.Board().PeekRegister(simreg::ProcAmp(2)) == 0x4510FFFFu; }));
  EXPECT_EQ(device->m_nBrightness[2], 0x1FF);
  EXPECT_EQ(device->m_nContrast[2], -1);
  EXPECT_EQ(device->m_nSaturation[2], 0x345);
}

// Picture controls all at 255 make REG_PROCAMP read all ones on a board that is there: the polling thread reads it
// back on every pass and must not take it for a vanished board. A board that does vanish is still found lost.
TEST(InputMonitor, PictureControlsAtTheirMaximumAreNoSignOfAVanishedBoard) {
  Family1Board machine;  // firmware 123: the board applies the picture controls itself
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family1::Device* device = machine.Device();
  for (volatile LONG* control : {&device->m_nBrightness[0], &device->m_nContrast[0], &device->m_nHue[0],
                                 &device->m_nSaturation[0]})
    StoreShared(*control, 255);
  ASSERT_TRUE(WaitUntil([&] { return machine.Board().PeekRegister(simreg::ProcAmp(0)) == 0xFFFFFFFFu; }));
  machine.Board().TraceRegisters(true);
  // Two passes read it back: a board taken for lost after the first is never read again.
  int readBacks = 0;
  EXPECT_TRUE(WaitUntil([&] {
    for (const sim::family1::RegisterAccess& access : machine.Board().TakeTrace())
      readBacks += !access.write && access.answered && access.offset == simreg::ProcAmp(0) && access.value == 0xFFFFFFFFu;
    return readBacks >= 2;
  }));
  machine.Board().TraceRegisters(false);
  EXPECT_EQ(LoadShared(device->m_bDeviceLost), 0);

  machine.Board().Vanish();
  EXPECT_TRUE(WaitUntil([&] { return LoadShared(device->m_bDeviceLost) != 0; }));
}

TEST(InputMonitor, ClientsOfAChannelWithoutSignalAreAllWoken) {
  sim::family1::BoardConfig config;
  config.deviceId = pci_ids::family1::kSingle;
  config.inputs[0].signalPresent = false;
  Family1Board machine(config);
  ASSERT_EQ(machine.Start(), STATUS_SUCCESS);
  family1::Device* device = machine.Device();
  std::vector<std::unique_ptr<family1_testing::SlotClient>> clients;
  for (ULONG slot = 0; slot < 11; ++slot)
    clients.push_back(std::make_unique<family1_testing::SlotClient>(device, 0, slot));
  device->StartVideoChannel(0);
  for (ULONG slot = 0; slot < 11; ++slot) {
    EXPECT_TRUE(WaitUntil([&] { return KeReadStateEvent(&device->m_VideoSlots[0].Events[slot]) != 0; }))
        << "client " << slot << " never woken to draw its message frame";
  }
  device->StopVideoChannel(0);
}

TEST(BusyWait, CounterConversionGrowsSteadilyAcrossTheLowWordWrap) {
  for (LONGLONG frequency : {10000000LL, 3579545LL, 2500000000LL}) {
    LONGLONG previous = CounterTo100ns(0xFFFF0000LL, frequency);
    for (LONGLONG counter = 0xFFFF0000LL; counter < 0x100010000LL; counter += 0x800) {
      const LONGLONG now = CounterTo100ns(counter, frequency);
      ASSERT_GE(now, previous) << "frequency " << frequency << " counter " << counter;
      ASSERT_LE(now - previous, 0x800 * 10000000LL / frequency + 1) << "frequency " << frequency;
      previous = now;
    }
  }
}

}  // namespace
