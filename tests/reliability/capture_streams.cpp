// Application-side streaming of every capture filter of a device: filters, capture pins, formats and reads.
#include "tests/reliability/capture_streams.h"

#include <cstring>
#include <thread>

#include "tools/ks_client/data_intersection.h"

namespace reliability {
namespace {

constexpr ULONG kDefaultReadBytes = 65536;
constexpr ULONG kAudioReadsPerSecond = 50;  // 20 ms of PCM per read

std::string ReferenceOf(const std::wstring& path) {
  const std::wstring tail = path.substr(path.rfind(L'\\') + 1);
  return std::string(tail.begin(), tail.end());
}

template <class T>
bool GetPinValue(HANDLE filter, ULONG pinId, ULONG id, T& value) {
  DWORD returned = 0;
  return ks_app::PinProperty(filter, pinId, id, &value, sizeof value, &returned) && returned == sizeof value;
}

}  // namespace

std::vector<ULONG> CapturePins(HANDLE filter) {
  std::vector<ULONG> pins;
  ULONG count = 0;
  DWORD returned = 0;
  if (!ks_app::Property(filter, KSPROPSETID_Pin, KSPROPERTY_PIN_CTYPES, KSPROPERTY_TYPE_GET, &count, sizeof count,
                        &returned))
    return pins;
  for (ULONG id = 0; id < count; ++id) {
    KSPIN_DATAFLOW flow{};
    GUID category{};
    if (GetPinValue(filter, id, KSPROPERTY_PIN_DATAFLOW, flow) && flow == KSPIN_DATAFLOW_OUT &&
        GetPinValue(filter, id, KSPROPERTY_PIN_CATEGORY, category) &&
        (IsEqualGUID(category, PINNAME_CAPTURE) || IsEqualGUID(category, KSCATEGORY_AUDIO)))
      pins.push_back(id);
  }
  return pins;
}

std::vector<uint64_t> FirstDataRange(HANDLE filter, ULONG pinId) {
  DWORD returned = 0;
  ULONG size = 0;
  ks_app::PinProperty(filter, pinId, KSPROPERTY_PIN_DATARANGES, nullptr, 0, &returned);
  size = returned;
  if (size < sizeof(KSMULTIPLE_ITEM) + sizeof(KSDATARANGE)) return {};
  std::vector<uint64_t> list((size + 7) / 8);
  if (!ks_app::PinProperty(filter, pinId, KSPROPERTY_PIN_DATARANGES, list.data(), size, &returned)) return {};
  const auto* items = reinterpret_cast<const KSMULTIPLE_ITEM*>(list.data());
  const auto* first = reinterpret_cast<const KSDATARANGE*>(items + 1);
  if (items->Count == 0 || first->FormatSize < sizeof(KSDATARANGE) ||
      first->FormatSize > size - sizeof(KSMULTIPLE_ITEM))
    return {};
  std::vector<uint64_t> range((first->FormatSize + 7) / 8);
  std::memcpy(range.data(), first, first->FormatSize);
  return range;
}

std::vector<uint64_t> IntersectRange(HANDLE filter, ULONG pinId, const std::vector<uint64_t>& range) {
  const ULONG rangeBytes = reinterpret_cast<const KSDATARANGE*>(range.data())->FormatSize;
  return ks_client::IntersectDataRange(filter, pinId, range.data(), rangeBytes, sizeof(KSDATAFORMAT));
}

ULONG ReadBytesOf(const KSDATAFORMAT& format) {
  if (IsEqualGUID(format.Specifier, KSDATAFORMAT_SPECIFIER_VIDEOINFO) &&
      format.FormatSize >= sizeof(KS_DATAFORMAT_VIDEOINFOHEADER))
    return reinterpret_cast<const KS_DATAFORMAT_VIDEOINFOHEADER&>(format).VideoInfoHeader.bmiHeader.biSizeImage;
  if (IsEqualGUID(format.Specifier, KSDATAFORMAT_SPECIFIER_WAVEFORMATEX) &&
      format.FormatSize >= sizeof(KSDATAFORMAT_WAVEFORMATEX)) {
    const WAVEFORMATEX& wave = reinterpret_cast<const KSDATAFORMAT_WAVEFORMATEX&>(format).WaveFormatEx;
    const ULONG block = wave.nBlockAlign != 0 ? wave.nBlockAlign : 1;
    const ULONG bytes = wave.nAvgBytesPerSec / kAudioReadsPerSecond / block * block;
    return bytes != 0 ? bytes : block;
  }
  return format.SampleSize != 0 ? format.SampleSize : kDefaultReadBytes;
}

std::unique_ptr<PinStream> PinStream::Open(HANDLE filter, ULONG pinId, unsigned reads, std::string& error) {
  const std::string where = "pin " + std::to_string(pinId) + ": ";
  std::vector<uint64_t> range = FirstDataRange(filter, pinId);
  if (range.empty()) {
    error = where + "no data range";
    return nullptr;
  }
  std::vector<uint64_t> format = IntersectRange(filter, pinId, range);
  if (format.empty()) {
    error = where + "the intersection of its first data range gave no format";
    return nullptr;
  }
  const auto* dataFormat = reinterpret_cast<const KSDATAFORMAT*>(format.data());
  std::unique_ptr<PinStream> stream(new PinStream());
  const DWORD created = ks_app::CreatePin(filter, pinId, dataFormat, &stream->pin_);
  if (created != 0) {
    stream->pin_ = nullptr;
    error = where + "KsCreatePin failed with " + std::to_string(created);
    return nullptr;
  }
  for (KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) {
    if (!ks_app::SetState(stream->pin_, state)) {
      error = where + "state " + std::to_string(state) + " refused with " + std::to_string(GetLastError());
      return nullptr;
    }
  }
  const ULONG bytes = ReadBytesOf(*dataFormat);
  for (unsigned i = 0; i < reads; ++i) {
    stream->reads_.push_back(std::make_unique<ks_app::Frame>(bytes));
    stream->inFlight_.push_back(false);
    stream->Queue(i);
  }
  return stream;
}

PinStream::~PinStream() {
  if (pin_ == nullptr) return;
  CloseHandle(pin_);
  // A closed pin completes what it still held; the buffers go only after that.
  for (size_t i = 0; i < reads_.size(); ++i)
    if (inFlight_[i]) WaitForSingleObject(reads_[i]->Overlapped().hEvent, INFINITE);
}

void PinStream::Queue(size_t index) {
  inFlight_[index] = true;
  reads_[index]->Read(pin_);  // a read refused at once completes its overlapped request at once
}

ReadEnd PinStream::AwaitOldest(std::chrono::milliseconds deadline, bool requeue) {
  if (reads_.empty()) return ReadEnd::kFailed;
  ks_app::Frame& frame = *reads_[oldest_];
  if (!inFlight_[oldest_]) return ReadEnd::kFailed;
  if (WaitForSingleObject(frame.Overlapped().hEvent, static_cast<DWORD>(deadline.count())) != WAIT_OBJECT_0)
    return ReadEnd::kPending;
  DWORD bytes = 0;
  const BOOL succeeded = GetOverlappedResult(pin_, &frame.Overlapped(), &bytes, FALSE);
  const ReadEnd end = !succeeded ? ReadEnd::kFailed : frame.Header().DataUsed != 0 ? ReadEnd::kData : ReadEnd::kEmpty;
  inFlight_[oldest_] = false;
  if (requeue) Queue(oldest_);
  oldest_ = (oldest_ + 1) % reads_.size();
  return end;
}

unsigned PinStream::AwaitAllBack(std::chrono::steady_clock::time_point end) {
  unsigned out = 0;
  for (size_t i = 0; i < reads_.size(); ++i) {
    if (!inFlight_[i]) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    const DWORD wait = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
    if (WaitForSingleObject(reads_[i]->Overlapped().hEvent, wait) == WAIT_OBJECT_0) inFlight_[i] = false;
    else ++out;
  }
  return out;
}

DeviceStreams::DeviceStreams(uint32_t devInst, unsigned clientsPerFilter, unsigned readsPerPin)
    : devInst_(devInst), clientsPerFilter_(clientsPerFilter), readsPerPin_(readsPerPin) {}

DeviceStreams::~DeviceStreams() { Close(); }

bool DeviceStreams::Open(std::string& error) {
  for (const ks_app::Interface& found : ks_app::Interfaces(KSCATEGORY_CAPTURE)) {
    if (found.devInst != devInst_) continue;
    for (unsigned client = 0; client < clientsPerFilter_; ++client) {
      FilterClient opened;
      opened.name = ReferenceOf(found.path);
      opened.filter = ks_app::OpenFilter(found.path);
      if (opened.filter == INVALID_HANDLE_VALUE) {
        error = opened.name + ": CreateFileW failed with " + std::to_string(GetLastError());
        return false;
      }
      clients_.push_back(std::move(opened));
      FilterClient& filter = clients_.back();
      for (ULONG pinId : CapturePins(filter.filter)) {
        std::string pinError;
        std::unique_ptr<PinStream> stream = PinStream::Open(filter.filter, pinId, readsPerPin_, pinError);
        if (stream == nullptr) {
          error = filter.name + " " + pinError;
          return false;
        }
        filter.pins.push_back(std::move(stream));
      }
    }
  }
  if (clients_.empty()) error = "the device publishes no capture filter";
  return !clients_.empty();
}

size_t DeviceStreams::Filters() const { return clients_.size() / clientsPerFilter_; }

size_t DeviceStreams::Pins() const {
  size_t pins = 0;
  for (const FilterClient& client : clients_) pins += client.pins.size();
  return pins;
}

std::string DeviceStreams::AwaitData(std::chrono::seconds deadline) {
  // Every pin is served in turn and every read that comes back is queued again at once, as running applications
  // do: a client that stopped reading would fill its capture buffers and hold up the other clients of its channel.
  struct Waiting {
    const std::string* name;
    PinStream* pin;
    ReadEnd state;
  };
  std::vector<Waiting> waiting;
  for (FilterClient& client : clients_)
    for (std::unique_ptr<PinStream>& pin : client.pins) waiting.push_back(Waiting{&client.name, pin.get(), ReadEnd::kPending});
  const auto end = std::chrono::steady_clock::now() + deadline;
  size_t open = waiting.size();
  while (open != 0 && std::chrono::steady_clock::now() < end) {
    bool cameBack = false;
    for (Waiting& entry : waiting) {
      const ReadEnd got = entry.pin->AwaitOldest(std::chrono::milliseconds(0), true);
      cameBack = cameBack || got != ReadEnd::kPending;
      if (entry.state != ReadEnd::kPending || (got != ReadEnd::kData && got != ReadEnd::kFailed)) continue;
      entry.state = got;
      --open;
    }
    if (!cameBack) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::string missing;
  for (const Waiting& entry : waiting)
    if (entry.state != ReadEnd::kData)
      missing += *entry.name + (entry.state == ReadEnd::kFailed ? " (read failed) " : " (no frame) ");
  return missing;
}

std::string DeviceStreams::AwaitReadsBack(std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  std::string stuck;
  for (FilterClient& client : clients_) {
    for (std::unique_ptr<PinStream>& pin : client.pins) {
      const unsigned out = pin->AwaitAllBack(end);
      if (out != 0) stuck += client.name + " (" + std::to_string(out) + " reads pending) ";
    }
  }
  return stuck;
}

void DeviceStreams::Close() {
  std::vector<std::thread> closers;
  for (FilterClient& client : clients_) {
    closers.emplace_back([&client] {
      client.pins.clear();
      if (client.filter != INVALID_HANDLE_VALUE) CloseHandle(client.filter);
      client.filter = INVALID_HANDLE_VALUE;
    });
  }
  for (std::thread& closer : closers) closer.join();
  clients_.clear();
}

}  // namespace reliability
