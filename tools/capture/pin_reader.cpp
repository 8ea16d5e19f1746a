// Creating, running and reading a capture pin.
#include "tools/capture/pin_reader.h"

#include <cstring>

#include "tools/capture/capture_filter.h"
#include "tools/ks_client/data_intersection.h"
#include "tools/ks_client/pin_connect.h"

namespace capture_tool {
namespace {

constexpr ULONG kHeaderWithFrameInfo = sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO);

BOOL Property(HANDLE object, const GUID& set, ULONG id, ULONG flags, void* value, ULONG bytes) {
  KSPROPERTY property{};
  property.Set = set;
  property.Id = id;
  property.Flags = flags;
  DWORD returned = 0;
  return DeviceIoControl(object, IOCTL_KS_PROPERTY, &property, sizeof property, value, bytes, &returned, nullptr);
}

}  // namespace

// One outstanding read: its stream header (with room for the frame information), the frame buffer the header
// points at, and the overlapped request with its manual-reset event.
struct PinReader::Read {
  Read(ULONG frameBytes, ULONG headerBytes)
      : headerBytes(headerBytes), header((headerBytes + 7) / 8, 0), data(frameBytes, 0) {
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~Read() { CloseHandle(overlapped.hEvent); }

  KSSTREAM_HEADER& Header() { return *reinterpret_cast<KSSTREAM_HEADER*>(header.data()); }

  ULONG headerBytes;  // what the pin asked for: KSSTREAM_HEADER, or with KS_FRAME_INFO after it
  std::vector<uint64_t> header;
  std::vector<uint8_t> data;
  OVERLAPPED overlapped{};
  bool pending = false;
};

std::unique_ptr<PinReader> PinReader::Connect(HANDLE filter, ULONG pinId, const void* range, ULONG rangeBytes,
                                              ULONG formatBytes, std::string& error) {
  std::unique_ptr<PinReader> reader(new PinReader());
  reader->format_ = ks_client::IntersectDataRange(filter, pinId, range, rangeBytes, formatBytes);
  if (reader->format_.empty()) {
    error = "the filter built no format for the range: " + Win32ErrorText(GetLastError());
    return nullptr;
  }
  const auto* format = reinterpret_cast<const KSDATAFORMAT*>(reader->format_.data());
  const DWORD created = ks_client::CreateStreamingPin(filter, pinId, format, &reader->pin_);
  if (created != ERROR_SUCCESS) {
    reader->pin_ = nullptr;
    error = "KsCreatePin failed: " + Win32ErrorText(created);
    return nullptr;
  }
  return reader;
}

void PinReader::SizeReads(unsigned reads, ULONG frameBytes) {
  ULONG headerBytes = kHeaderWithFrameInfo;
  Property(pin_, KSPROPSETID_StreamInterface, KSPROPERTY_STREAMINTERFACE_HEADERSIZE, KSPROPERTY_TYPE_GET, &headerBytes,
           sizeof headerBytes);
  headerBytes = headerBytes >= kHeaderWithFrameInfo ? kHeaderWithFrameInfo : sizeof(KSSTREAM_HEADER);
  for (unsigned i = 0; i < reads; ++i) reads_.push_back(std::make_unique<Read>(frameBytes, headerBytes));
}

std::unique_ptr<PinReader> PinReader::Create(HANDLE filter, ULONG pinId, const KS_DATARANGE_VIDEO& range,
                                             unsigned reads, std::string& error) {
  std::unique_ptr<PinReader> reader =
      Connect(filter, pinId, &range, sizeof range, sizeof(KSDATAFORMAT) + sizeof(KS_VIDEOINFOHEADER), error);
  if (reader) reader->SizeReads(reads, reader->VideoInfo().bmiHeader.biSizeImage);
  return reader;
}

std::unique_ptr<PinReader> PinReader::CreateAudio(HANDLE filter, ULONG pinId, const KSDATARANGE_AUDIO& range,
                                                  unsigned reads, ULONG bufferBytes, std::string& error) {
  std::unique_ptr<PinReader> reader = Connect(filter, pinId, &range, sizeof range, sizeof(KSDATAFORMAT_WAVEFORMATEX), error);
  if (reader) reader->SizeReads(reads, bufferBytes);
  return reader;
}

PinReader::~PinReader() {
  if (pin_ == nullptr) return;
  if (state_ != KSSTATE_STOP) Stop([](const DeliveredFrame&) {});
  WaitForAllReads();
  CloseHandle(pin_);
  if (clock_ != nullptr) CloseHandle(clock_);
}

bool PinReader::UseFilterClock(HANDLE filter, std::string& error) {
  KSCLOCK_CREATE create{};
  const DWORD created = KsCreateClock(filter, &create, &clock_);
  if (created != ERROR_SUCCESS) {
    clock_ = nullptr;
    error = "the filter made no clock: " + Win32ErrorText(created);
    return false;
  }
  if (!Property(pin_, KSPROPSETID_Stream, KSPROPERTY_STREAM_MASTERCLOCK, KSPROPERTY_TYPE_SET, &clock_, sizeof clock_)) {
    error = "the pin refused the filter's clock: " + Win32ErrorText(GetLastError());
    CloseHandle(clock_);
    clock_ = nullptr;
    return false;
  }
  return true;
}

const KS_VIDEOINFOHEADER& PinReader::VideoInfo() const {
  return *reinterpret_cast<const KS_VIDEOINFOHEADER*>(reinterpret_cast<const KSDATAFORMAT*>(format_.data()) + 1);
}

const WAVEFORMATEX& PinReader::WaveFormat() const {
  return reinterpret_cast<const KSDATAFORMAT_WAVEFORMATEX*>(format_.data())->WaveFormatEx;
}

std::optional<FrameLayout> PinReader::Layout() const { return LayoutOfBitmap(VideoInfo().bmiHeader); }

bool PinReader::SetState(KSSTATE state) {
  KSSTATE value = state;
  if (!Property(pin_, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_STATE, KSPROPERTY_TYPE_SET, &value, sizeof value))
    return false;
  state_ = state;
  return true;
}

bool PinReader::Acquire(std::string& error) {
  if (SetState(KSSTATE_ACQUIRE)) return true;
  error = "the pin refused ACQUIRE: " + Win32ErrorText(GetLastError());
  return false;
}

bool PinReader::Run(std::string& error) {
  static const KSSTATE kSteps[] = {KSSTATE_PAUSE, KSSTATE_RUN};
  static const char* const kNames[] = {"PAUSE", "RUN"};
  for (size_t i = 0; i < 2; ++i)
    if (!SetState(kSteps[i])) {
      error = std::string("the pin refused ") + kNames[i] + ": " + Win32ErrorText(GetLastError());
      return false;
    }
  running_ = true;
  for (auto& read : reads_)
    if (!Queue(*read)) {
      error = "a stream read was refused: " + lastFailure_;
      return false;
    }
  return true;
}

bool PinReader::Queue(Read& read) {
  KSSTREAM_HEADER& header = read.Header();
  std::memset(read.header.data(), 0, read.header.size() * sizeof(uint64_t));
  header.Size = read.headerBytes;
  header.FrameExtent = static_cast<ULONG>(read.data.size());
  header.Data = read.data.data();
  if (!DeviceIoControl(pin_, IOCTL_KS_READ_STREAM, nullptr, 0, read.header.data(), header.Size, nullptr,
                       &read.overlapped) &&
      GetLastError() != ERROR_IO_PENDING) {
    // Refused at once: the overlapped result says so, but nothing is in flight to wait for.
    ++failedReads_;
    lastFailure_ = Win32ErrorText(GetLastError());
    running_ = false;
    return false;
  }
  read.pending = true;
  ++queued_;
  return true;
}

HANDLE PinReader::OldestEvent() const { return queued_ == 0 ? nullptr : reads_[oldest_]->overlapped.hEvent; }

bool PinReader::TakeCompleted(const std::function<void(const DeliveredFrame&)>& take) {
  if (queued_ == 0) return false;
  Read& read = *reads_[oldest_];
  DWORD bytes = 0;
  if (!GetOverlappedResult(pin_, &read.overlapped, &bytes, FALSE)) {
    const DWORD error = GetLastError();
    if (error == ERROR_IO_INCOMPLETE) return false;
    if (error != ERROR_OPERATION_ABORTED) {
      ++failedReads_;
      lastFailure_ = Win32ErrorText(error);
    }
  } else {
    KSSTREAM_HEADER& header = read.Header();
    DeliveredFrame frame{read.data.data(), header.DataUsed <= read.data.size() ? header.DataUsed : 0, std::nullopt,
                         std::nullopt};
    if (header.OptionsFlags & KSSTREAM_HEADER_OPTIONSF_TIMEVALID) frame.time = header.PresentationTime.Time;
    if (header.Size >= kHeaderWithFrameInfo) {
      const auto& info = *reinterpret_cast<const KS_FRAME_INFO*>(&header + 1);
      if (info.ExtendedHeaderSize >= sizeof(KS_FRAME_INFO)) frame.dropCount = info.DropCount;
    }
    take(frame);
  }
  read.pending = false;
  --queued_;
  oldest_ = (oldest_ + 1) % reads_.size();
  if (running_) Queue(read);
  return true;
}

void PinReader::Stop(const std::function<void(const DeliveredFrame&)>& take) {
  running_ = false;
  if (state_ == KSSTATE_RUN) SetState(KSSTATE_PAUSE);
  while (TakeCompleted(take)) {
  }
  if (state_ == KSSTATE_PAUSE) SetState(KSSTATE_ACQUIRE);
  WaitForAllReads();
  if (state_ == KSSTATE_ACQUIRE) SetState(KSSTATE_STOP);
}

void PinReader::WaitForAllReads() {
  for (auto& read : reads_) {
    if (!read->pending) continue;
    DWORD bytes = 0;
    GetOverlappedResult(pin_, &read->overlapped, &bytes, TRUE);
    read->pending = false;
  }
  queued_ = 0;
}

}  // namespace capture_tool
