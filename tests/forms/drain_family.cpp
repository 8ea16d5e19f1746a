// The drain test family's hooks and rig, and every video form it takes compiled for it, as a board family's library
// does.
#include "tests/forms/drain_family.h"

#include "driver/common/ks_guids.h"
#include "driver/forms/video/capture_pin_base_impl.h"
#include "driver/forms/video/drain_pin_states_impl.h"
#include "driver/forms/video/fill_result.h"
#include "driver/forms/video/frame_pacing_impl.h"
#include "driver/forms/video/pin_process_impl.h"
#include "driver/forms/video/snapshot_fill_impl.h"
#include "driver/forms/video/video_filter_impl.h"
#include "driver/forms/video/video_pin_impl.h"
#include "driver/forms/video/video_properties_impl.h"

namespace drain_family {

// The forms:: qualifier is needed: the unqualified name would find this function as well. The
// family's FillVideoFrame member points here, so the pins reach the shared fill through this one
// function.
LONG FillVideoFrame(Pin* pin, ULONG channel, PUCHAR destination, LONG width, LONG height, ULONG imageSize,
                    LONG pitch) {
  return forms::FillVideoFrame(pin, channel, destination, width, height, imageSize, pitch);
}

// Answers for a channel without a signal: the one-based channel number with the other fields zero,
// and false. A filter on channel 0 gets {1, 0, 0, 0}.
bool NoInput(const Filter* filter, CaptureChannelInfo* answer) {
  *answer = CaptureChannelInfo{static_cast<ULONG>(filter->m_nChannel) + 1, 0, 0, 0};
  return false;
}

// A negative height marks a top-down picture. It stays signed in the bitmap header, while the
// sizes are computed from its absolute value.
Connection MakeConnection(LONG width, LONG height, ULONG compression, USHORT bitCount) {
  Connection c{};
  // The size covers the format and the video info header behind it, since the two are handed over
  // as one block.
  c.format.FormatSize = sizeof c;
  c.format.Specifier = ks_guids::kSpecifierVideoInfo;
  const ULONG absHeight = static_cast<ULONG>(height < 0 ? -height : height);
  const ULONG pixels = static_cast<ULONG>(width) * absHeight;
  // NV12 takes 12 bits a pixel: 64 x 16 gives 1024 * 3 / 2 = 1536 bytes. RGB rows are rounded up
  // to whole 32-bit words, so 5 pixels at 24 bits give (120 + 31) / 32 * 4 = 16 bytes, not 15. The
  // division has to come before the multiplication for that rounding. Other formats are packed:
  // YUY2 at 64 x 16 gives 2048.
  const ULONG image = compression == ks_guids::kFourccNv12 ? pixels * 3 / 2
                      : compression == 0                  ? (bitCount * static_cast<ULONG>(width) + 31) / 32 * 4 * absHeight
                                                          : pixels * bitCount / 8;
  c.format.SampleSize = image;
  // In units of 100 ns, so about 60 frames a second.
  c.info.AvgTimePerFrame = 166666;
  c.info.bmiHeader = {sizeof(KS_BITMAPINFOHEADER), width, height, 1, bitCount, compression, image, 0, 0, 0, 0};
  return c;
}

// The records are built from the top down, since the filter's record and header refer to the
// device's. The descriptor and the bag are in place before Construct is given the KS filter.
Rig::Rig() {
  platform::InitKsObject(deviceRecord_.ks, platform::KsObjectKind::kDevice, nullptr, &deviceRecord_.mutex,
                         &deviceRecord_);
  deviceRecord_.ks.object.Context = &device;
  filterRecord_ = std::make_unique<platform::FilterRecord>(deviceRecord_);
  platform::InitKsObject(filterRecord_->ks, platform::KsObjectKind::kFilter, &deviceRecord_.ks.header,
                         &filterRecord_->control, filterRecord_.get());
  componentId_.Version = 1;
  descriptor_.ComponentId = &componentId_;  // no dispatch: the pacing's processing attempts find nothing to run
  PKSFILTER ks = &filterRecord_->ks.object;
  ks->Descriptor = &descriptor_;
  ks->Bag = &filterRecord_->bag;
  // As the filter's Create makes its context.
  filter = static_cast<Filter*>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(Filter), VideoFamily::kFilterContextTag));
  // Pool memory arrives uninitialised, and no constructor has run on it, so it is cleared before
  // Construct fills it in.
  RtlZeroMemory(filter, sizeof *filter);
  filter->Construct(ks);
  ks->Context = filter;
}

// Pins go before the filter, because each was constructed with a pointer to it. An id without a
// pin object is skipped. Each pin is first stepped down to STOP, then freed, and whatever it left
// in its bag goes last.
Rig::~Rig() {
  for (ULONG id = 0; id < 2; ++id) {
    PinSlot& pin = pins_[id];
    if (pin.object == nullptr) continue;
    Step(id, KSSTATE_STOP);
    filterRecord_->control.Acquire("rig");
    Pin::Free(pin.object);
    pin.record->bag.FreeAll();
    filterRecord_->control.Release("rig");
  }
  Filter::Free(filter);
}

// The connection is copied into the slot first, because the KS pin keeps a pointer to it and the
// caller's copy may be a temporary. A null result means that the format could not be captured; the
// slot then has no object and the destructor passes over it.
Pin* Rig::AddPin(ULONG id, const Connection& connection) {
  PinSlot& pin = pins_[id];
  pin.connection = connection;
  pin.record = std::make_unique<platform::PinRecord>(*filterRecord_);
  platform::InitKsObject(pin.record->ks, platform::KsObjectKind::kPin, &filterRecord_->ks.header,
                         &filterRecord_->control, pin.record.get());
  KSPIN& ks = pin.record->ks.object;
  ks.Id = id;
  ks.Bag = &pin.record->bag;
  ks.ConnectionFormat = &pin.connection.format;
  filterRecord_->control.Acquire("rig");
  pin.object = new (NonPagedPoolNx, VideoFamily::kPinTag) Pin(&ks, &device, filter);
  ks.Context = pin.object;
  if (pin.object->CaptureConnectionFormat() == nullptr) pin.object = nullptr;
  filterRecord_->control.Release("rig");
  return pin.object;
}

// The pin must have been added. From STOP to RUN the dispatches are ACQUIRE, PAUSE, RUN; on the
// way down the same states come in reverse.
NTSTATUS Rig::Step(ULONG id, KSSTATE target) {
  static constexpr KSSTATE kOrder[] = {KSSTATE_STOP, KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN};
  Pin* pin = pins_[id].object;
  NTSTATUS status = STATUS_SUCCESS;
  filterRecord_->control.Acquire("rig");
  // The state is read again on each round, so the loop relies on a successful dispatch having
  // updated m_nState. A failure ends it with the pin in whatever state the dispatch left.
  while (NT_SUCCESS(status) && pin->m_nState != target) {
    const KSSTATE from = pin->m_nState;
    // The target differs from the current state here, so the index stays within the table.
    const KSSTATE to = from < target ? kOrder[from + 1] : kOrder[from - 1];
    status = Pin::DispatchSetDeviceState(KsPinOf(id), to, from);
  }
  filterRecord_->control.Release("rig");
  return status;
}

// Raises the count that the drain waits on, so a test can imitate a running pass without a
// processing thread. Each hold needs its own ReleasePass.
void Rig::HoldPass() { InterlockedIncrement(&filter->inProcess); }

void Rig::ReleasePass() { InterlockedDecrement(&filter->inProcess); }

// The old format is copied out before the slot is overwritten, since the KS pin's ConnectionFormat
// points into that slot. The slot is not put back after a refusal, so tests look at the pin's own
// m_pVideoInfo to see which format applies.
NTSTATUS Rig::ChangeFormat(ULONG id, const Connection& connection) {
  PinSlot& pin = pins_[id];
  KSDATAFORMAT old = pin.connection.format;
  pin.connection = connection;
  KS_DATARANGE_VIDEO range{};
  range.DataRange = connection.format;
  range.VideoInfoHeader = connection.info;
  filterRecord_->control.Acquire("rig");
  const NTSTATUS status = Pin::DispatchSetFormat(KsPinOf(id), &old, nullptr, &range.DataRange, nullptr);
  filterRecord_->control.Release("rig");
  return status;
}

}  // namespace drain_family

// Explicit instantiation compiles the members even when no test calls them, so a hook the family
// lacks shows up at build time. It stands outside drain_family because it must be in a namespace
// that encloses forms.
template struct forms::CVideoCaptureFilter<drain_family::VideoFamily>;
template class forms::CCapturePinBase<drain_family::VideoFamily>;
template class forms::CVideoCapturePin<drain_family::VideoFamily>;
template struct forms::VideoFilterProperties<drain_family::VideoFamily>;
