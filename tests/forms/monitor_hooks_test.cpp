// The input monitor's optional hooks over a test device of two channels: the status each check publishes, and the
// step a board without extended status takes in place of clearing the HDCP state.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "driver/forms/device/client_slots.h"
#include "driver/forms/device/input_monitor.h"

namespace {

struct MonitorFamily {
  static constexpr ULONG kMaxVideoChannels = 2;
  static constexpr ULONG kAudioChannels = 1;
  static constexpr ULONG kSlotsPerChannel = 1;
  static constexpr ULONG kCaptureBuffersPerSlot = 1;
  static constexpr ULONG kAudioBuffersPerSlot = 1;
  static constexpr ULONG kCaptureBufferSize = 16;
  static constexpr bool kLogsVideoSlotRelease = false;
};

struct HookedDevice : forms::ClientSlots<MonitorFamily>, forms::InputMonitor<MonitorFamily, HookedDevice> {
  volatile LONG m_bHardwareInitialized = 1;
  ULONG m_nVideoChannels = 2;
  volatile LONG m_bVideoRunning[2] = {};
  ULONG m_bExtendedStatus = 0;
  ULONG m_bHwProcAmp = 0;
  volatile LONG m_nBrightness[2] = {}, m_nContrast[2] = {}, m_nHue[2] = {}, m_nSaturation[2] = {};
  bool lost = false;
  std::map<ULONG, ULONG> registers;
  std::vector<std::pair<ULONG, ULONG>> published;  // channel, status
  std::vector<ULONG> basicChecks;
  std::vector<ULONG> taken;  // channels whose input geometry was set

  bool IsLost() const { return lost; }
  ULONG ReadRegister(ULONG offset) { return lost ? forms::reg::kAllOnes : registers[offset]; }
  void WriteRegister(ULONG offset, ULONG value) { registers[offset] = value; }
  bool AcceptsInput(ULONG width, ULONG height, ULONG) { return width != 0 && height != 0; }
  void SetInputFormat(ULONG ch, ULONG width, ULONG height, ULONG interlaced) {
    taken.push_back(ch);
    m_ChannelFormat[ch][0].InputWidth = width;
    m_ChannelFormat[ch][0].InputHeight = height;
    m_ChannelFormat[ch][0].Interlaced = interlaced;
  }

  void PublishInputStatus(ULONG ch, ULONG status) { published.emplace_back(ch, status); }
  // As a board whose rate is read on every check: the check goes on for a running channel only.
  bool BasicInputCheck(ULONG ch, forms::ChannelFormat& current) {
    basicChecks.push_back(ch);
    current.InputRate = ReadRegister(forms::reg::InputRate(ch));
    return LoadShared(m_bVideoRunning[ch]) != 0;
  }
};

class MonitorHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = std::make_unique<HookedDevice>();
    device_->InitializeSlotEvents();
  }
  void SetInput(ULONG ch, ULONG width, ULONG height) {
    device_->registers[forms::reg::kInputStatus] |= forms::reg::InputPresentBit(ch);
    device_->registers[forms::reg::InputSize(ch)] = width | height << 16;
  }
  std::unique_ptr<HookedDevice> device_;
};

// Every check the board answers publishes the status it read, idle channels and channels without input included;
// a lost board publishes nothing.
TEST_F(MonitorHooks, EveryAnsweredCheckPublishesTheStatusItReadWhetherTheChannelRunsOrNot) {
  SetInput(1, 1280, 720);
  device_->PollInputSignals();
  const ULONG status = forms::reg::InputPresentBit(1);
  EXPECT_EQ(device_->published, (std::vector<std::pair<ULONG, ULONG>>{{0, status}, {1, status}}));
  EXPECT_EQ(device_->m_bNoSignal[0], 1);
  EXPECT_EQ(device_->m_bNoSignal[1], 1) << "not running";

  device_->published.clear();
  device_->lost = true;
  EXPECT_EQ(device_->CheckInputSignal(1), 1);
  EXPECT_TRUE(device_->published.empty());
}

// Without extended status the family's step decides: a channel that does not run shows no signal and its input is
// not taken; a running one takes its input. With extended status the step is not made.
TEST_F(MonitorHooks, TheBasicCheckEndsTheCheckOfAChannelThatDoesNotRun) {
  SetInput(0, 1280, 720);
  device_->registers[forms::reg::InputRate(0)] = 0x1234;
  EXPECT_EQ(device_->CheckInputSignal(0), 1);
  EXPECT_EQ(device_->m_ChannelFormat[0][0].InputRate, 0x1234u);
  EXPECT_TRUE(device_->taken.empty());

  device_->m_bVideoRunning[0] = 1;
  EXPECT_EQ(device_->CheckInputSignal(0), 1) << "a changed input settles first";
  EXPECT_EQ(device_->taken, std::vector<ULONG>{0});
  EXPECT_EQ(device_->CheckInputSignal(0), 0);
  EXPECT_EQ(device_->basicChecks.size(), 3u);

  device_->m_bExtendedStatus = 1;
  device_->m_bVideoRunning[0] = 0;
  device_->m_ChannelFormat[0][0].Hdcp = 1;
  device_->registers[forms::reg::kHdcpStatus] = 0;
  EXPECT_EQ(device_->CheckInputSignal(0), 0);
  EXPECT_EQ(device_->basicChecks.size(), 3u);
  EXPECT_EQ(device_->m_ChannelFormat[0][0].Hdcp, 0u);
}

}  // namespace
