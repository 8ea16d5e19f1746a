// A video filter of a family's forms opened on a test device as the class driver holds it, without a board: up to
// two pins with their class-driver records, their connection formats and the pin objects their Create would make.
// State changes run under the filter's control mutex as the class driver runs them. Shared by the video form tests'
// families.
#pragma once

#include <memory>

#include "driver/common/kernel.h"
#include "driver/forms/video/video_filter.h"
#include "driver/forms/video/video_pin.h"
#include "platform/ks/filter.h"
#include "platform/ks/ks_device.h"
#include "platform/ks/pin.h"

#include <ksmedia.h>

namespace form_rig {

// A video connection format: the data format followed by its video info header.
struct Connection {
  KSDATAFORMAT format;
  KS_VIDEOINFOHEADER info;
};
// `compression` 0 is RGB at `bitCount`; the image size is the format's tight one.
Connection MakeConnection(LONG width, LONG height, ULONG compression, USHORT bitCount);

// `Family::Device` starts value-initialised (zeroed, as the device context is), its slot events then set up.
template <class Family>
class FilterRig {
 public:
  using Device = typename Family::Device;
  using Filter = forms::CVideoCaptureFilter<Family>;
  using Pin = forms::CVideoCapturePin<Family>;

  FilterRig() {
    device.InitializeSlotEvents();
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
    filter = static_cast<Filter*>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(Filter), Family::kFilterContextTag));
    RtlZeroMemory(filter, sizeof *filter);
    filter->Construct(ks);
    ks->Context = filter;
  }

  ~FilterRig() {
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

  FilterRig(const FilterRig&) = delete;
  FilterRig& operator=(const FilterRig&) = delete;

  Device device{};
  Filter* filter = nullptr;

  Pin* AddPin(ULONG id, const Connection& connection) {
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
    pin.object = new (NonPagedPoolNx, Family::kPinTag) Pin(&ks, &device, filter);
    ks.Context = pin.object;
    if (pin.object->CaptureConnectionFormat() == nullptr) pin.object = nullptr;
    filterRecord_->control.Release("rig");
    return pin.object;
  }
  Pin* PinOf(ULONG id) { return pins_[id].object; }
  PKSPIN KsPinOf(ULONG id) { return &pins_[id].record->ks.object; }

  // Steps pin `id` one state at a time from its state to `target`; the first failure is returned.
  NTSTATUS Step(ULONG id, KSSTATE target) {
    static constexpr KSSTATE kOrder[] = {KSSTATE_STOP, KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN};
    Pin* pin = pins_[id].object;
    NTSTATUS status = STATUS_SUCCESS;
    filterRecord_->control.Acquire("rig");
    while (NT_SUCCESS(status) && pin->m_nState != target) {
      const KSSTATE from = pin->m_nState;
      const KSSTATE to = from < target ? kOrder[from + 1] : kOrder[from - 1];
      status = Pin::DispatchSetDeviceState(KsPinOf(id), to, from);
    }
    filterRecord_->control.Release("rig");
    return status;
  }

  // The SetDataFormat dispatch of pin `id` for `connection`, as a format change (an old format) of a pin whose
  // Create ran; under the control mutex.
  NTSTATUS ChangeFormat(ULONG id, const Connection& connection) {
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

  // A processing pass of the filter, held inside until ReleasePass.
  void HoldPass() { InterlockedIncrement(&filter->inProcess); }
  void ReleasePass() { InterlockedDecrement(&filter->inProcess); }

 private:
  struct PinSlot {
    std::unique_ptr<platform::PinRecord> record;
    Connection connection{};
    Pin* object = nullptr;
  };
  platform::DeviceRecord deviceRecord_;
  std::unique_ptr<platform::FilterRecord> filterRecord_;
  KSCOMPONENTID componentId_{};
  KSFILTER_DESCRIPTOR descriptor_{};
  PinSlot pins_[2];
};

}  // namespace form_rig
