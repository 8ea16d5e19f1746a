// The simulated family-1 capture board.
#include "sim/family1/board1.h"

#include <utility>

#include "platform/kernel/clock.h"
#include "sim/pattern/audio_tone.h"
#include "sim/product_line.h"

namespace sim::family1 {
namespace {

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

static_assert(reg::kAudioHalfBytes == reg::kAudioFramesPerHalf * pattern::kAudioBytesPerFrame);

// The family-1 engine: a video channel per input, each frame in two parts split at REG_PART_LENGTH and timed at the
// input's rate (at most 1000, or 60 when the input reports none); each input's embedded audio at its own index and
// the line-in at index 4, in halves of 1024 sample frames 0x1000 bytes apart.
EnginePlan PlanOf(ChannelCounts counts) {
  EnginePlan plan;
  plan.video = VideoPlan{.channels = counts.video, .partsPerFrame = 2, .rateWithoutReport = 60, .fastestRate = 1000};
  for (unsigned a = 0; a < counts.video; ++a) plan.audio.channels.push_back(a);
  if (counts.lineIn > 0) plan.audio.channels.push_back(reg::kLineIn);
  plan.audio.framesPerHalf = reg::kAudioFramesPerHalf;
  plan.audio.halfStride = reg::kAudioHalfStride;
  return plan;
}

}  // namespace

Board1::Board1(const BoardConfig& config)
    : CaptureBoard(ProductIdentity(kVendorCurrent, config.deviceId)),
      counts_(ChannelCountsOf(config.deviceId)),
      plan_(PlanOf(counts_)),
      model_(config, counts_),
      engine_(plan_),
      writer_(plan_.video.channels),
      clock_([this](int64_t now) { return RunDueWork(now); }) {
  faults_.video.resize(counts_.video);
}

Board1::~Board1() { Connect(nullptr); }

void Board1::Connect(platform::BusServices* bus) {
  if (bus != nullptr) {
    {
      std::lock_guard lock(mutex_);
      bus_ = bus;
      plugged_ = true;
      line_.SetLatched(resources().interruptLatched);
      ReconcileLocked();
      WantLineLocked(false);
    }
    DriveLine();
    clock_.Start();
    return;
  }
  clock_.Stop();
  {
    std::lock_guard lock(mutex_);
    plugged_ = false;  // the line drops and the engine stops
    ReconcileLocked();
    WantLineLocked(false);
  }
  DriveLine();
  std::unique_lock lock(mutex_);
  busReturned_.wait(lock, [this] { return busLeases_ == 0; });
  bus_ = nullptr;
}

uint32_t Board1::ReadRegister(uint32_t offset) {
  std::lock_guard lock(mutex_);
  const bool answered = AnswersLocked();
  if (answered && !RegisterModel::Decodes(offset)) ++counters_.undecodedAccesses;
  const uint32_t value = answered ? model_.Read(offset) : kAllOnes;
  TraceLocked(false, offset, value, answered);
  return value;
}

void Board1::WriteRegister(uint32_t offset, uint32_t value) {
  {
    std::lock_guard lock(mutex_);
    const bool answered = AnswersLocked();
    TraceLocked(true, offset, value, answered);
    if (!answered) return;
    if (!RegisterModel::Decodes(offset)) ++counters_.undecodedAccesses;
    model_.Write(offset, value, ActiveFaultsLocked());
    ReconcileLocked();
    WantLineLocked(false);
  }
  DriveLine();
}

void Board1::PowerStateChanged(int deviceState) {
  {
    std::lock_guard lock(mutex_);
    const FaultKnobs* faults = ActiveFaultsLocked();
    if (powerState_ != kD0 && deviceState == kD0 && faults != nullptr && faults->forgetsEngineStateInD3)
      model_.ForgetEngineState(faults->forgetsAddressesInD3);
    powerState_ = deviceState;
    ReconcileLocked();
    WantLineLocked(false);
  }
  DriveLine();
}

InputState Board1::Input(unsigned channel) const {
  std::lock_guard lock(mutex_);
  return model_.Input(channel);
}

void Board1::SetInput(unsigned channel, const InputState& state) {
  std::lock_guard lock(mutex_);
  model_.SetInput(channel, state);
}

FaultKnobs Board1::Faults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

void Board1::ChangeFaults(const std::function<void(FaultKnobs&)>& change) {
  {
    std::lock_guard lock(mutex_);
    change(faults_);
    ReconcileLocked();  // DMA after removal may start or stop
  }
  DriveLine();
}

void Board1::Vanish() {
  {
    std::lock_guard lock(mutex_);
    present_ = false;
    ReconcileLocked();
    WantLineLocked(false);
  }
  DriveLine();
}

void Board1::RaiseStatus(uint32_t bits) {
  {
    std::lock_guard lock(mutex_);
    WantLineLocked(model_.RaiseStatus(bits));
  }
  DriveLine();
}

void Board1::LatchPartStatus(unsigned channel, bool firstPart, uint32_t sequence) {
  std::lock_guard lock(mutex_);
  model_.LatchPartStatus(channel, reg::PartStatus(firstPart, sequence));
}

uint32_t Board1::PeekRegister(uint32_t offset) const {
  std::lock_guard lock(mutex_);
  return model_.Read(offset);
}

void Board1::TraceRegisters(bool on) {
  std::lock_guard lock(mutex_);
  tracing_ = on;
}

std::vector<RegisterAccess> Board1::TakeTrace() {
  std::lock_guard lock(mutex_);
  return std::exchange(trace_, {});
}

BoardCounters Board1::Counters() const {
  std::lock_guard lock(mutex_);
  BoardCounters counters = counters_;
  for (unsigned ch = 0; ch < plan_.video.channels; ++ch) counters.video[ch] = engine_.VideoCountersOf(ch);
  for (unsigned a : plan_.audio.channels) counters.audio[a] = engine_.AudioCountersOf(a);
  return counters;
}

int64_t Board1::RunDueWork(int64_t now) {
  for (;;) {
    DmaJob job;
    {
      std::lock_guard lock(mutex_);
      std::optional<DmaJob> due = engine_.TakeDueJob(now, model_, ActiveFaultsLocked());
      if (!due) return engine_.NextDue();
      job = std::move(*due);
    }
    // A board's picture is ready before its engine moves it: rendering is not part of the transfer, so the busy
    // bit an idle request waits on covers the move alone.
    const uint8_t* data = job.write ? writer_.Render(job) : nullptr;
    platform::BusServices* bus = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (job.write && engine_.StillCurrent(job)) bus = LeaseBusLocked();
      if (bus != nullptr) model_.BeginTransfer();
    }
    // The data moves without the lock, as a real engine's transfer runs beside register accesses; the busy bit
    // stays set until it has landed.
    const bool landed = bus != nullptr && JobWriter::Write(job, data, *bus);
    {
      std::lock_guard lock(mutex_);
      if (bus != nullptr) {
        model_.EndTransfer();
        ReturnBusLocked();
        if (!landed) ++counters_.dmaErrors;
        if (!present_) ++counters_.dmaWritesAfterRemoval;
      }
      WantLineLocked(engine_.Complete(job, landed, AnswersLocked(), model_));
    }
    DriveLine();
  }
}

void Board1::ReconcileLocked() {
  const FaultKnobs* faults = ActiveFaultsLocked();
  const bool live = plugged_ && powerState_ == kD0 && (present_ || (faults != nullptr && faults->dmaAfterRemoval));
  engine_.Reconcile(platform::Now100ns(), model_, live);
}

void Board1::WantLineLocked(bool newEvent) {
  line_.Want(plugged_ && AnswersLocked() && model_.InterruptPending(), newEvent);
}

void Board1::TraceLocked(bool write, uint32_t offset, uint32_t value, bool answered) {
  if (tracing_) trace_.push_back(RegisterAccess{write, offset, value, platform::Now100ns(), answered});
}

platform::BusServices* Board1::LeaseBusLocked() {
  if (bus_ == nullptr) return nullptr;
  ++busLeases_;
  return bus_;
}

void Board1::ReturnBusLocked() {
  if (--busLeases_ == 0) busReturned_.notify_all();
}

void Board1::DriveLine() {
  platform::BusServices* bus;
  {
    std::lock_guard lock(mutex_);
    bus = LeaseBusLocked();
  }
  if (bus == nullptr) return;
  line_.Drive(*bus);
  std::lock_guard lock(mutex_);
  ReturnBusLocked();
}

}  // namespace sim::family1
