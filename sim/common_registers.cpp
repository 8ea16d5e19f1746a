// The register file every simulated board family shares.
#include "sim/common_registers.h"

#include "sim/register_map.h"

namespace sim {
namespace {

enum class Field {
  kNone, kIntEnable, kLinkStatus, kWindowHigh, kWindowLow, kControl, kIntStatus, kVideoEnable, kAudioEnable,
  kVersionV, kInputStatus, kLinkConfig, kHdcpStatus, kFrameCapacity, kVideoDmaAddr, kAudioDmaAddr, kPartStatus,
  kHalfStatus, kPartLength, kHwVersion, kInputSize, kProcAmp, kInputRate, kOutputSize, kOutputRate,
};

// How many registers a bank has: one, one per address window, or one per entry of the board's video or audio banks.
enum class Span { kOne, kWindows, kVideo, kAudio };

// A run of registers of one kind, `stride` bytes apart.
struct Bank {
  uint32_t base, stride;
  Span span;
  Field field;
};

constexpr Bank kBanks[] = {
    {reg::kIntEnable, 4, Span::kOne, Field::kIntEnable},
    {reg::kLinkStatus, 4, Span::kOne, Field::kLinkStatus},
    {reg::WindowHigh(0), 8, Span::kWindows, Field::kWindowHigh},
    {reg::WindowLow(0), 8, Span::kWindows, Field::kWindowLow},
    {reg::kControl, 4, Span::kOne, Field::kControl},
    {reg::kIntStatus, 4, Span::kOne, Field::kIntStatus},
    {reg::kVideoEnable, 4, Span::kOne, Field::kVideoEnable},
    {reg::kAudioEnable, 4, Span::kOne, Field::kAudioEnable},
    {reg::kVersionV, 4, Span::kOne, Field::kVersionV},
    {reg::kInputStatus, 4, Span::kOne, Field::kInputStatus},
    {reg::kLinkConfig, 4, Span::kOne, Field::kLinkConfig},
    {reg::kHdcpStatus, 4, Span::kOne, Field::kHdcpStatus},
    {reg::kFrameCapacity, 4, Span::kOne, Field::kFrameCapacity},
    {reg::VideoDmaAddr(0), 4, Span::kVideo, Field::kVideoDmaAddr},
    {reg::AudioDmaAddr(0), 4, Span::kAudio, Field::kAudioDmaAddr},
    {reg::VideoPartStatus(0), 4, Span::kVideo, Field::kPartStatus},
    {reg::AudioHalfStatus(0), 4, Span::kAudio, Field::kHalfStatus},
    {reg::PartLength(0), 4, Span::kVideo, Field::kPartLength},
    {reg::kHwVersion, 4, Span::kOne, Field::kHwVersion},
    {reg::InputSize(0), 8, Span::kVideo, Field::kInputSize},
    {reg::ProcAmp(0), 8, Span::kVideo, Field::kProcAmp},
    {reg::InputRate(0), 4, Span::kVideo, Field::kInputRate},
    {reg::OutputSize(0), 4, Span::kVideo, Field::kOutputSize},
    {reg::OutputRate(0), 4, Span::kVideo, Field::kOutputRate},
};

constexpr unsigned Entries(Span span, const ChannelBanks& banks) {
  switch (span) {
    case Span::kOne: return 1;
    case Span::kWindows: return 4;  // AddressWindows
    case Span::kVideo: return banks.video;
    case Span::kAudio: return banks.audio;
  }
  return 0;
}

// Even at the widest banks no two banks share an offset.
constexpr bool BanksApart() {
  for (const Bank& a : kBanks) {
    for (const Bank& b : kBanks) {
      for (unsigned i = 0; &a != &b && i < Entries(b.span, kEightChannelBanks); ++i) {
        const uint32_t offset = b.base + i * b.stride;
        if (offset >= a.base && (offset - a.base) % a.stride == 0 &&
            (offset - a.base) / a.stride < Entries(a.span, kEightChannelBanks))
          return false;
      }
    }
  }
  return true;
}
static_assert(BanksApart());

struct Decoded {
  Field field;
  unsigned index;
};

Decoded Decode(uint32_t offset, const ChannelBanks& banks) {
  for (const Bank& bank : kBanks) {
    if (offset < bank.base || (offset - bank.base) % bank.stride != 0) continue;
    const uint32_t index = (offset - bank.base) / bank.stride;
    if (index < Entries(bank.span, banks)) return {bank.field, index};
  }
  return {Field::kNone, 0};
}

constexpr uint32_t LowBits(unsigned count) { return (1u << count) - 1; }

uint32_t LinkWidthCode(unsigned lanes) {
  if (lanes >= 8) return 3;
  if (lanes >= 4) return 2;
  return lanes >= 2 ? 1 : 0;
}

}  // namespace

CommonRegisters::CommonRegisters(const RegisterFileSetup& setup)
    : setup_(setup), inputs_(setup.inputs), transport_(setup.transport) {
  procAmp_.fill(setup.procAmpAtPowerOn);
}

bool CommonRegisters::Decodes(uint32_t offset) const { return Decode(offset, setup_.banks).field != Field::kNone; }

pattern::Layout CommonRegisters::Layout() const {
  if (transport_ == 0) return pattern::Layout::kYuy2;
  return transport_ == 1 ? pattern::Layout::kPacked12 : pattern::Layout::kPacked10Cycles;
}

uint32_t CommonRegisters::Read(uint32_t offset) const {
  const Decoded at = Decode(offset, setup_.banks);
  const unsigned i = at.index;
  const bool inputExists = i < setup_.videoInputs;
  switch (at.field) {
    case Field::kNone: return 0;
    case Field::kIntEnable: return intEnable_;
    case Field::kLinkStatus:
      return (setup_.link5GTs ? reg::kLinkFast : 0) | LinkWidthCode(setup_.linkLanes) << reg::kLinkWidthShift;
    case Field::kWindowHigh: return windows_.high[i];
    case Field::kWindowLow: return windows_.low[i];
    case Field::kControl:
      return (running_ ? reg::kControlRunning : 0) | (InterruptPending() ? reg::kControlInterruptPending : 0) |
             (running_ || drainStuck_ || transfersInFlight_ > 0 ? reg::kControlDmaBusy : 0);
    case Field::kIntStatus: return intStatus_;
    case Field::kVideoEnable: return videoEnable_;
    case Field::kAudioEnable: return audioEnable_;
    case Field::kVersionV: return setup_.versionV;
    case Field::kInputStatus: {
      uint32_t bits = 0;
      for (unsigned ch = 0; ch < setup_.videoInputs; ++ch) {
        if (inputs_[ch].signalPresent) bits |= reg::InputPresentBit(ch);
        if (inputs_[ch].interlaced) bits |= reg::InputInterlacedBit(ch);
      }
      return bits;
    }
    case Field::kLinkConfig: return ReadLinkConfig();
    case Field::kHdcpStatus: {
      uint32_t bits = 0;
      for (unsigned ch = 0; ch < setup_.videoInputs; ++ch)
        if (inputs_[ch].hdcp) bits |= 1u << ch;
      return bits;
    }
    case Field::kFrameCapacity: return frameCapacity_;
    case Field::kVideoDmaAddr: return videoDmaAddr_[i];
    case Field::kAudioDmaAddr: return audioDmaAddr_[i];
    case Field::kPartStatus: return partStatus_[i];
    case Field::kHalfStatus: return halfStatus_[i];
    case Field::kPartLength: return partLength_[i];
    case Field::kHwVersion:
      return static_cast<uint32_t>(transport_) << reg::kTransportShift |
             (setup_.boardIndex & BoardIndexMask()) << reg::kBoardIndexShift |
             static_cast<uint32_t>(setup_.hwMinor) << reg::kHwMinorShift |
             static_cast<uint32_t>(setup_.hwVersion) << reg::kHwVerShift;
    case Field::kInputSize: return inputExists ? (inputs_[i].width & 0xFFFF) | inputs_[i].height << 16 : 0;
    case Field::kProcAmp: return procAmp_[i];
    case Field::kInputRate: return inputExists ? inputs_[i].rate : 0;
    case Field::kOutputSize: return outputSize_[i];
    case Field::kOutputRate: return outputRate_[i];
  }
  return 0;
}

void CommonRegisters::Write(uint32_t offset, uint32_t value, const FaultKnobs* faults) {
  const Decoded at = Decode(offset, setup_.banks);
  const unsigned i = at.index;
  switch (at.field) {
    case Field::kIntEnable: intEnable_ = value & reg::kIntEnableBits; break;
    case Field::kWindowHigh: windows_.high[i] = value; break;
    case Field::kWindowLow: windows_.low[i] = value; break;
    case Field::kControl: WriteControl(value, faults); break;
    case Field::kIntStatus: intStatus_ &= ~value; break;  // write 1 to clear
    case Field::kVideoEnable: videoEnable_ = value & LowBits(setup_.banks.video); break;
    case Field::kAudioEnable: audioEnable_ = value & LowBits(setup_.banks.audio); break;
    case Field::kLinkConfig: WriteLinkConfig(value); break;
    case Field::kFrameCapacity: frameCapacity_ = value; break;
    case Field::kVideoDmaAddr: videoDmaAddr_[i] = value; break;
    case Field::kAudioDmaAddr: audioDmaAddr_[i] = value; break;
    case Field::kPartLength: partLength_[i] = value; break;
    case Field::kProcAmp: procAmp_[i] = value; break;
    case Field::kOutputSize:
      outputSize_[i] = value;
      ++outputSizeWrites_[i];
      break;
    case Field::kOutputRate:
      outputRate_[i] = value;
      ++outputRateWrites_[i];
      break;
    default: break;  // read-only or not decoded
  }
}

void CommonRegisters::WriteControl(uint32_t value, const FaultKnobs* faults) {
  if ((value & reg::kControlReset) != 0) {
    if ((value & reg::kControlResetLowBits) != 0) return;  // the reset's release: the engine waits for run
    running_ = false;
    drainStuck_ = false;
    intStatus_ = 0;
    partStatus_.fill(0);
    halfStatus_.fill(0);
    ++resetCount_;
    return;
  }
  if ((value & reg::kControlRun) != 0) {
    running_ = true;
    drainStuck_ = false;
    return;
  }
  // An idle request or a stop: no new transfer starts; one in flight still keeps the busy bit.
  const bool neverDrains = faults != nullptr && faults->idleNeverCompletes;
  if (value == reg::kControlIdleRequest && running_ && neverDrains) drainStuck_ = true;
  running_ = false;
}

bool CommonRegisters::ReportHalf(unsigned a, bool secondHalf) {
  halfStatus_[a] = secondHalf ? 0 : reg::kHalfFirst;
  return RaiseStatus(reg::AudioStatusBit(a));
}

bool CommonRegisters::RaiseStatus(uint32_t bits) {
  bits &= reg::kIntStatusBits;
  const bool newlyPending = (bits & ~intStatus_ & intEnable_) != 0;
  intStatus_ |= bits;
  return newlyPending;
}

void CommonRegisters::ForgetEngineState(bool addressesToo) {
  running_ = false;
  drainStuck_ = false;
  intStatus_ = 0;
  videoEnable_ = 0;
  audioEnable_ = 0;
  partStatus_.fill(0);
  halfStatus_.fill(0);
  if (!addressesToo) return;
  windows_ = AddressWindows{};
  videoDmaAddr_.fill(0);
  audioDmaAddr_.fill(0);
  partLength_.fill(0);
}

}  // namespace sim
