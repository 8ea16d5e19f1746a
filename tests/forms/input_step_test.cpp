// The input monitor on a board with extended status, for a family that keeps the output format in step only for
// running channels and counts a changed input as valid at once, against one that takes neither: idle channels are
// checked in full without output or HDCP register work, and a change is valid at the poll that takes it.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "driver/forms/device/client_slots.h"
#include "driver/forms/device/input_monitor.h"

namespace {

struct PlainFamily {
  static constexpr ULONG kMaxVideoChannels = 2;
  static constexpr ULONG kAudioChannels = 1;
  static constexpr ULONG kSlotsPerChannel = 1;
  static constexpr ULONG kCaptureBuffersPerSlot = 1;
  static constexpr ULONG kAudioBuffersPerSlot = 1;
  static constexpr ULONG kCaptureBufferSize = 16;
  static constexpr bool kLogsVideoSlotRelease = false;
};

struct InStepFamily : PlainFamily {
  static constexpr bool kChangedInputCountsValid = true;
};

template <class Family, bool kRunningOnly>
struct StepDevice : forms::ClientSlots<Family>, forms::InputMonitor<Family, StepDevice<Family, kRunningOnly>> {
  volatile LONG m_bHardwareInitialized = 1;
  ULONG m_nVideoChannels = 2;
  volatile LONG m_bVideoRunning[2] = {};
  ULONG m_bExtendedStatus = 1;
  ULONG m_bHwProcAmp = 0;
  volatile LONG m_nBrightness[2] = {}, m_nContrast[2] = {}, m_nHue[2] = {}, m_nSaturation[2] = {};
  std::map<ULONG, ULONG> registers;
  std::map<ULONG, int> reads;
  std::map<ULONG, int> writes;

  bool IsLost() const { return false; }
  ULONG ReadRegister(ULONG offset) {
    ++reads[offset];
    return registers[offset];
  }
  void WriteRegister(ULONG offset, ULONG value) {
    ++writes[offset];
    registers[offset] = value;
  }
  bool AcceptsInput(ULONG width, ULONG height, ULONG) { return width != 0 && height != 0; }
  void SetInputFormat(ULONG ch, ULONG width, ULONG height, ULONG interlaced) {
    for (forms::ChannelFormat& format : this->m_ChannelFormat[ch]) {
      format.InputWidth = width;
      format.InputHeight = height;
      format.Interlaced = interlaced;
    }
  }
  bool KeepsOutputInStep(ULONG ch)
    requires kRunningOnly
  {
    return LoadShared(m_bVideoRunning[ch]) != 0;
  }
};

// Channel 1's input is 1280x720 at 60 with HDCP; the output the pin published, 1920x1080 at 30, is not yet on the
// board.
template <class Device>
std::unique_ptr<Device> NewDevice() {
  auto device = std::make_unique<Device>();
  device->InitializeSlotEvents();
  device->registers[forms::reg::kInputStatus] = forms::reg::InputPresentBit(1);
  device->registers[forms::reg::InputSize(1)] = 1280 | 720 << 16;
  device->registers[forms::reg::InputRate(1)] = 60;
  device->registers[forms::reg::kHdcpStatus] = 1u << 1;
  forms::ChannelFormat& current = device->m_ChannelFormat[1][0];
  current.OutputWidth = 1920;
  current.OutputHeight = 1080;
  current.OutputRate = 30;
  return device;
}

// An idle channel of the in-step family: its input is taken and valid at the same poll, its rate read, and neither
// the output registers nor the HDCP state are touched; once it runs, both are.
TEST(InputStep, AnIdleChannelIsCheckedInFullWithoutOutputOrHdcpWorkAndAChangeIsValidAtOnce) {
  auto device = NewDevice<StepDevice<InStepFamily, true>>();
  device->PollInputSignals();
  const forms::ChannelFormat& current = device->m_ChannelFormat[1][0];
  EXPECT_EQ(device->m_bNoSignal[1], 0) << "valid at the poll that took the change";
  EXPECT_EQ(current.InputWidth, 1280u);
  EXPECT_EQ(current.InputHeight, 720u);
  EXPECT_EQ(current.InputRate, 60u);
  EXPECT_EQ(current.Hdcp, 0u);
  EXPECT_EQ(device->reads.count(forms::reg::kHdcpStatus), 0u);
  EXPECT_EQ(device->reads.count(forms::reg::OutputSize(1)), 0u);
  EXPECT_TRUE(device->writes.empty());

  device->m_bVideoRunning[1] = 1;
  EXPECT_EQ(device->CheckInputSignal(1), 0);
  EXPECT_EQ(device->registers[forms::reg::OutputSize(1)], 1920u | 1080u << 16);
  EXPECT_EQ(device->registers[forms::reg::OutputRate(1)], 30u);
  EXPECT_EQ(current.Hdcp, 1u);
  EXPECT_EQ(device->CheckInputSignal(1), 0);
  EXPECT_EQ(device->writes[forms::reg::OutputSize(1)], 1) << "written only when it differs";
  EXPECT_EQ(device->writes[forms::reg::OutputRate(1)], 1);
  EXPECT_EQ(device->writes.count(forms::reg::Procamp(1)), 0u);
}

// Without the hook and the constant, the same idle channel gets its output and HDCP state kept in step, and the
// poll that takes the change still shows no signal.
TEST(InputStep, AFamilyWithoutTheHooksKeepsEveryChannelInStepAndShowsAChangeAsNoSignal) {
  auto device = NewDevice<StepDevice<PlainFamily, false>>();
  device->PollInputSignals();
  EXPECT_EQ(device->m_bNoSignal[1], 1);
  EXPECT_EQ(device->m_ChannelFormat[1][0].InputWidth, 1280u);
  EXPECT_EQ(device->registers[forms::reg::OutputSize(1)], 1920u | 1080u << 16);
  EXPECT_EQ(device->m_ChannelFormat[1][0].Hdcp, 1u);
  device->PollInputSignals();
  EXPECT_EQ(device->m_bNoSignal[1], 0);
}

}  // namespace
