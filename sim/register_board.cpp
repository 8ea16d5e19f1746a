// The shell every simulated register board shares.
#include "sim/register_board.h"

#include <utility>

#include "platform/kernel/clock.h"
#include "sim/register_map.h"

namespace sim {
namespace {

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

}  // namespace

RegisterBoard::RegisterBoard(PciIdentity identity, const EnginePlan& plan, std::unique_ptr<CommonRegisters> registers)
    : CaptureBoard(std::move(identity)),
      plan_(plan),
      model_(std::move(registers)),
      engine_(plan_),
      writer_(plan_.video.channels),
      clock_([this](int64_t now) { return RunDueWork(now); }) {
  faults_.video.resize(plan_.video.channels);
}

RegisterBoard::~RegisterBoard() { Connect(nullptr); }

void RegisterBoard::Connect(platform::BusServices* bus) {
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

uint32_t RegisterBoard::ReadRegister(uint32_t offset) {
  std::lock_guard lock(mutex_);
  const bool answered = AnswersLocked();
  if (answered && !model_->Decodes(offset)) ++counters_.undecodedAccesses;
  const uint32_t value = answered ? model_->Read(offset) : kAllOnes;
  if (answered && offset == reg::kInputStatus) ChangeInputsOnStatusReadLocked();
  TraceLocked(false, offset, value, answered);
  return value;
}

void RegisterBoard::ChangeInputsOnStatusReadLocked() {
  FaultKnobs* faults = ActiveFaultsLocked();
  if (faults == nullptr) return;
  for (unsigned ch = 0; ch < faults->video.size(); ++ch) {
    uint32_t& count = faults->video[ch].changeOnStatusRead;
    if (count == 0) continue;
    --count;
    InputState input = model_->Input(ch);
    input.interlaced = !input.interlaced;
    model_->SetInput(ch, input);
  }
}

void RegisterBoard::WriteRegister(uint32_t offset, uint32_t value) {
  {
    std::lock_guard lock(mutex_);
    const bool answered = AnswersLocked();
    TraceLocked(true, offset, value, answered);
    if (!answered) return;
    if (!model_->Decodes(offset)) ++counters_.undecodedAccesses;
    model_->Write(offset, value, ActiveFaultsLocked());
    ReconcileLocked();
    WantLineLocked(false);
  }
  DriveLine();
}

void RegisterBoard::PowerStateChanged(int deviceState) {
  {
    std::lock_guard lock(mutex_);
    const FaultKnobs* faults = ActiveFaultsLocked();
    if (powerState_ != kD0 && deviceState == kD0 && faults != nullptr && faults->forgetsEngineStateInD3)
      model_->ForgetEngineState(faults->forgetsAddressesInD3);
    powerState_ = deviceState;
    ReconcileLocked();
    WantLineLocked(false);
  }
  DriveLine();
}

InputState RegisterBoard::Input(unsigned channel) const {
  std::lock_guard lock(mutex_);
  return model_->Input(channel);
}

void RegisterBoard::SetInput(unsigned channel, const InputState& state) {
  std::lock_guard lock(mutex_);
  model_->SetInput(channel, state);
}

FaultKnobs RegisterBoard::Faults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

void RegisterBoard::ChangeFaults(const std::function<void(FaultKnobs&)>& change) {
  {
    std::lock_guard lock(mutex_);
    change(faults_);
    ReconcileLocked();  // DMA after removal may start or stop
  }
  DriveLine();
}

void RegisterBoard::Vanish() {
  {
    std::lock_guard lock(mutex_);
    present_ = false;
    ReconcileLocked();
    WantLineLocked(false);
  }
  DriveLine();
}

void RegisterBoard::RaiseStatus(uint32_t bits) {
  {
    std::lock_guard lock(mutex_);
    WantLineLocked(model_->RaiseStatus(bits));
  }
  DriveLine();
}

void RegisterBoard::LatchPartStatusValue(unsigned channel, uint32_t value) {
  std::lock_guard lock(mutex_);
  model_->LatchPartStatus(channel, value);
}

uint32_t RegisterBoard::PeekRegister(uint32_t offset) const {
  std::lock_guard lock(mutex_);
  return model_->Read(offset);
}

void RegisterBoard::TraceRegisters(bool on) {
  std::lock_guard lock(mutex_);
  tracing_ = on;
}

std::vector<RegisterAccess> RegisterBoard::TakeTrace() {
  std::lock_guard lock(mutex_);
  return std::exchange(trace_, {});
}

BoardCounters RegisterBoard::Counters() const {
  std::lock_guard lock(mutex_);
  BoardCounters counters = counters_;
  for (unsigned ch = 0; ch < plan_.video.channels; ++ch) counters.video[ch] = engine_.VideoCountersOf(ch);
  for (unsigned a : plan_.audio.channels) counters.audio[a] = engine_.AudioCountersOf(a);
  for (unsigned ch = 0; ch < reg::kMaxChannels; ++ch) {
    counters.outputSizeWrites[ch] = model_->OutputSizeWrites(ch);
    counters.outputRateWrites[ch] = model_->OutputRateWrites(ch);
  }
  return counters;
}

int64_t RegisterBoard::RunDueWork(int64_t now) {
  for (;;) {
    DmaJob job;
    {
      std::lock_guard lock(mutex_);
      std::optional<DmaJob> due = engine_.TakeDueJob(now, *model_, ActiveFaultsLocked());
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
      if (bus != nullptr) model_->BeginTransfer();
    }
    // The data moves without the lock, as a real engine's transfer runs beside register accesses; the busy bit
    // stays set until it has landed.
    const bool landed = bus != nullptr && JobWriter::Write(job, data, *bus);
    {
      std::lock_guard lock(mutex_);
      if (bus != nullptr) {
        model_->EndTransfer();
        ReturnBusLocked();
        if (!landed) ++counters_.dmaErrors;
        if (!present_) ++counters_.dmaWritesAfterRemoval;
      }
      WantLineLocked(engine_.Complete(job, landed, AnswersLocked(), *model_));
    }
    DriveLine();
  }
}

void RegisterBoard::ReconcileLocked() {
  const FaultKnobs* faults = ActiveFaultsLocked();
  const bool live = plugged_ && powerState_ == kD0 && (present_ || (faults != nullptr && faults->dmaAfterRemoval));
  engine_.Reconcile(platform::Now100ns(), *model_, live);
}

void RegisterBoard::WantLineLocked(bool newEvent) {
  line_.Want(plugged_ && AnswersLocked() && model_->InterruptPending(), newEvent);
}

void RegisterBoard::TraceLocked(bool write, uint32_t offset, uint32_t value, bool answered) {
  if (tracing_) trace_.push_back(RegisterAccess{write, offset, value, platform::Now100ns(), answered});
}

platform::BusServices* RegisterBoard::LeaseBusLocked() {
  if (bus_ == nullptr) return nullptr;
  ++busLeases_;
  return bus_;
}

void RegisterBoard::ReturnBusLocked() {
  if (--busLeases_ == 0) busReturned_.notify_all();
}

void RegisterBoard::DriveLine() {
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

}  // namespace sim
