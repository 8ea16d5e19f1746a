// The frame fill of board family 4: the first full entry of the pin's slot, its two parts joined (a packed transport
// then decoded), made into the output by the snapshot fill's production steps; every entry it takes is given back.
#include "driver/common/shared_word.h"
#include "driver/families/f4/video/two_part_join.h"
#include "driver/families/f4/video/video_pin.h"
#include "driver/forms/video/fill_result.h"
#include "driver/forms/video/fill_steps.h"
#include "driver/forms/video/snapshot_fill_impl.h"
#include "driver/lib/imaging/transport_decode.h"

namespace family4 {
namespace {

// The packed transports carry a line in groups of 16 pixels; their decoders write nothing for another width.
constexpr LONG kPackedGroupPixels = 16;

// The first full entry from the pin's read index on: in fixed-rate mode all three, wrapping; otherwise only up to the
// last. -1 when none is full.
LONG ChooseEntry(const VideoSlots& slots, ULONG slot, ULONG readIndex, bool timerMode) {
  for (ULONG k = 0; k < kCaptureBuffersPerSlot; ++k) {
    ULONG entry = readIndex + k;
    if (entry >= kCaptureBuffersPerSlot) {
      if (!timerMode) break;
      entry -= kCaptureBuffersPerSlot;
    }
    if (LoadShared(slots.States[slot][entry].Full)) return static_cast<LONG>(entry);
  }
  return -1;
}

// The output frame from the entry's parts of a `inputWidth` x `frameHeight` frame; false when it cannot be made.
bool ProduceFrame(CVideoCapturePin* pin, ULONG transport, const EntryParts& parts, LONG inputWidth, LONG frameHeight,
                  bool interlaced, PUCHAR destination, LONG width, LONG height, LONG pitch) {
  constexpr auto kNv12 = forms::snapshot_fill::Nv12Resize::AsRgb;
  if (inputWidth <= 0 || frameHeight <= 0 ||
      2ull * static_cast<ULONGLONG>(inputWidth) * static_cast<ULONGLONG>(frameHeight) > CVideoCapturePin::kSnapshotBytes)
    return false;
  if (transport == 0) {
    auto join = [&](PUCHAR to, LONG toPitch) {
      return MemCopyFrame(transport, to, inputWidth, frameHeight, interlaced, parts, toPitch) == 0;
    };
    return forms::snapshot_fill::Produce(pin, join, inputWidth, frameHeight, destination, width, height, pitch, kNv12);
  }
  // The packed frame is joined into yuv2Snapshot, then decoded wherever the production steps want the YUY2 frame.
  PUCHAR packed = pin->yuv2Snapshot;
  if (inputWidth % kPackedGroupPixels != 0 || packed == nullptr ||
      MemCopyFrame(transport, packed, inputWidth, frameHeight, interlaced, parts, 0) != 0)
    return false;
  auto decode = [&](PUCHAR to, LONG toPitch) {
    if (to == nullptr) return false;
    if (transport == 1)
      imaging::DecodeTransportMode1(false, packed, to, inputWidth, frameHeight, interlaced, toPitch);
    else
      imaging::DecodeTransportMode2(packed, to, inputWidth, frameHeight, interlaced, toPitch);
    return true;
  };
  return forms::snapshot_fill::Produce(pin, decode, inputWidth, frameHeight, destination, width, height, pitch, kNv12);
}

}  // namespace

LONG FillVideoFrame(CVideoCapturePin* pin, ULONG channel, PUCHAR destination, LONG width, LONG height, ULONG,
                    LONG pitch) {
  Device* device = pin->m_pDevice;
  forms::TakePictureControls(pin, channel);
  const bool noSignal = LoadShared(device->m_bNoSignal[channel]) != 0;
  const ULONG slot = static_cast<ULONG>(pin->VideoInfoIndex);
  const VideoSlots& slots = device->m_VideoSlots[channel];
  const LONG chosen = ChooseEntry(slots, slot, pin->m_nReadIndex, pin->m_pFilterContext->m_bTimerMode != 0);
  if (chosen < 0 || slots.Buffers[slot][chosen] == nullptr || slots.SecondPartBuffers[slot][chosen] == nullptr)
    return noSignal ? forms::kFillMessage : forms::kFillNothingNew;
  const ULONG entry = static_cast<ULONG>(chosen);

  // The geometry and part lengths recorded with the entry when its frame was delivered.
  const FrameBufferState& recorded = slots.States[slot][entry];
  const bool interlaced = recorded.Interlaced != 0;
  const LONG inputWidth = static_cast<LONG>(recorded.InputWidth);
  const LONG frameHeight = static_cast<LONG>(recorded.InputHeight) * (interlaced ? 2 : 1);
  const EntryParts parts{slots.Buffers[slot][entry], slots.PartLengths[slot][entry][0],
                         slots.SecondPartBuffers[slot][entry], slots.PartLengths[slot][entry][1]};
  const bool written = !noSignal && ProduceFrame(pin, device->m_nTransport, parts, inputWidth, frameHeight, interlaced,
                                                 destination, width, height, pitch);
  // Whatever became of it, the entry goes back: a refusal that would repeat on every pass must not keep the entry
  // full, or the channel's delivery would stall for the other clients too.
  forms::GiveBackCaptureBuffer(pin, channel, slot, entry);
  return written ? forms::kFillWritten : forms::kFillMessage;
}

}  // namespace family4
