// Copying landed frame parts and audio halves into every client slot of a channel, and the slots' buffers.
#include "driver/common/shared_word.h"
#include "driver/families/f1/device/device.h"
#include "driver/families/f1/device/registers.h"

namespace family1 {
namespace {

ULONG ReadWord(const UCHAR* at) {
  ULONG word;
  RtlCopyMemory(&word, at, sizeof word);
  return word;
}

void WriteSentinel(UCHAR* at) {
  const ULONG sentinel = kFrameSentinel;
  RtlCopyMemory(at, &sentinel, sizeof sentinel);
}

// Channel part state back to "waiting for a first part".
void ForgetFirstPart(Device* device, ULONG ch) {
  StoreShared(device->m_bFirstPartSeen[ch], 0);
  StoreShared(device->m_nFirstPartSequence[ch], 0);
}

// Whether the board still reports the input geometry the channel's split was made for. From an input change until
// the polling thread stores the new geometry, the board cuts frames of the new size at the old split: such parts pass
// the sentinel test, yet the bytes at the old split hold neither size whole. A lost board reads all ones: no match.
bool BoardReportsGeometry(Device* device, ULONG ch, ULONG width, ULONG height, ULONG interlaced) {
  const ULONG status = device->ReadRegister(reg::kInputStatus);
  const ULONG size = device->ReadRegister(reg::InputSize(ch));
  return (size & 0xFFFF) == width && size >> 16 == height && ((status >> (8 + ch)) & 1) == interlaced;
}

}  // namespace

ULONG TransportFrameBytes(ULONG transport, ULONG width, ULONG height) {
  const LONGLONG pixels = static_cast<LONGLONG>(width) * height;
  if (transport == 0) return static_cast<ULONG>(2 * pixels);
  if (transport == 1) return static_cast<ULONG>(12 * pixels / 8);
  return static_cast<ULONG>(5 * pixels / 4);
}

ULONG TransportLineBytes(ULONG transport, ULONG width) { return transport == 1 ? 12 * width / 8 : 2 * width; }

FrameSplit SplitFrame(ULONG transport, ULONG ch, ULONG width, ULONG height) {
  const LONGLONG pixels = static_cast<LONGLONG>(width) * height;
  LONGLONG first;
  if (transport == 0) first = pixels / 2048 * 2048;
  else if (transport == 1) first = 12 * pixels / 32768 * 2048;
  else first = 5 * pixels / 16384 * 2048;
  return FrameSplit{ch, width, static_cast<ULONG>(first),
                    TransportFrameBytes(transport, width, height) - static_cast<ULONG>(first)};
}

LONG Device::SetFrameSplit(ULONG ch, ULONG width, ULONG height) {
  // Word by word: the channel's work item reads the split while the polling thread changes it.
  const FrameSplit split = SplitFrame(m_nTransport, ch, width, height);
  FrameSplit& stored = m_FrameSplit[ch];
  StoreShared(stored.Channel, split.Channel);
  StoreShared(stored.Width, split.Width);
  StoreShared(stored.FirstLength, split.FirstLength);
  StoreShared(stored.SecondLength, split.SecondLength);
  return 1;
}

LONG Device::DeliverVideoFrame(ULONG ch) {
  const bool firstPart = LoadShared(m_nLatchedPart[ch]) == 1;
  const ULONG seq = static_cast<ULONG>(LoadShared(m_nLatchedSequence[ch]));
  if (LoadShared(m_bResync[ch])) {
    ForgetFirstPart(this, ch);
    if (!firstPart) return -1;  // resynchronisation ends only on a first part
    StoreShared(m_bResync[ch], 0);
  }
  if (LoadShared(m_bNoSignal[ch])) return -1;
  if (LoadShared(m_bAwaitNewSplit[ch])) {
    // Sequence numbers count modulo 2^16: a frame before the awaited one is less than half the range behind it.
    const ULONG behind = (static_cast<ULONG>(LoadShared(m_nNewSplitSequence[ch])) - seq) & reg::kPartSequenceMask;
    if (!firstPart || (behind != 0 && behind < (reg::kPartSequenceMask + 1) / 2)) {
      ForgetFirstPart(this, ch);
      return -1;
    }
    StoreShared(m_bAwaitNewSplit[ch], 0);
  }

  const ChannelFormat& format = m_ChannelFormat[ch][0];
  const ULONG width = LoadShared(format.InputWidth);
  const ULONG height = LoadShared(format.InputHeight);
  const ULONG interlaced = LoadShared(format.Interlaced);
  const ULONG lineBytes = TransportLineBytes(m_nTransport, width);
  const ULONG firstLength = LoadShared(m_FrameSplit[ch].FirstLength);
  const ULONG secondLength = LoadShared(m_FrameSplit[ch].SecondLength);
  UCHAR* const block = m_pbyVideoBuffer[ch];
  UCHAR* const src = firstPart ? block : block + firstLength;
  const ULONG length = firstPart ? firstLength : secondLength;
  const ULONG destinationOffset = firstPart ? 0 : firstLength;
  // The sentinel sits one line and the remainder into the part; a part shorter than two lines has no room for it.
  if (block == nullptr || lineBytes == 0 || length < 2 * lineBytes) return -1;
  UCHAR* const sentinel = src + lineBytes + length % lineBytes;
  // A frame captured across a size change is never labelled with the size it does not have: it is dropped.
  if (!BoardReportsGeometry(this, ch, width, height, interlaced)) {
    ForgetFirstPart(this, ch);
    return -1;
  }

  if (firstPart) {
    if (ReadWord(sentinel) == kFrameSentinel) {  // the board has not written this part again
      ForgetFirstPart(this, ch);
      return -1;
    }
    StoreShared(m_bFirstPartSeen[ch], 1);
    StoreShared(m_nFirstPartSequence[ch], static_cast<LONG>(seq));
    StoreShared(m_bResync[ch], 0);
  } else {
    if (LoadShared(m_bFirstPartSeen[ch]) == 0 || ReadWord(sentinel) == kFrameSentinel) {
      WriteSentinel(sentinel);
      ForgetFirstPart(this, ch);
      StoreShared(m_bResync[ch], 1);
      return -1;
    }
    if (LoadShared(m_bFirstPartSeen[ch]) != 1 || static_cast<ULONG>(LoadShared(m_nFirstPartSequence[ch])) != seq) {
      ForgetFirstPart(this, ch);  // the two parts belong to different frames
      StoreShared(m_bResync[ch], 1);
      return -1;
    }
    ForgetFirstPart(this, ch);
  }

  VideoSlots& slots = m_VideoSlots[ch];
  ULONG tookSecondPart = 0;  // bit s: slot s holds both parts of this frame, not yet marked full
  for (ULONG s = 0; s < kSlotsPerChannel; ++s) {
    bool signal = false;
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&m_VideoSlotLock[ch][s], &lock);
    if (slots.Allocated[s]) {
      const LONG b = slots.WriteIndex[s];
      PUCHAR buffer = b >= 0 && b < static_cast<LONG>(kCaptureBuffersPerSlot) ? slots.Buffers[s][b] : nullptr;
      if (buffer == nullptr || (firstPart && slots.States[s][b].Full)) {
        // Overrun: the client has not consumed its next buffer. Wake it and restart the channel at the next
        // first part.
        slots.FirstPartWritten[s] = 0;
        if (!LoadShared(m_bNoSignal[ch])) {
          ForgetFirstPart(this, ch);
          StoreShared(m_bResync[ch], 1);
          signal = true;
        }
      } else if (firstPart) {
        RtlCopyMemory(buffer + destinationOffset, src, length);
        slots.FirstPartWritten[s] = 1;
        slots.FirstPartSequence[s] = seq;
      } else if (slots.FirstPartWritten[s] && slots.FirstPartSequence[s] == seq) {
        // Only a buffer that took this frame's first part is completed: a slot allocated between the two parts
        // waits for the next frame.
        RtlCopyMemory(buffer + destinationOffset, src, length);
        tookSecondPart |= 1u << s;
      }
    }
    KeReleaseInStackQueuedSpinLock(&lock);
    if (signal) KeSetEvent(&slots.Events[s], IO_NO_INCREMENT, FALSE);
  }
  WriteSentinel(sentinel);  // the part is consumed
  if (!firstPart) {
    // The board writes the next frame's second part right after that frame's first part has landed. When the board
    // reports any part after this one, the copy (held off between the interrupt and now) may have read bytes of the
    // next frame over this one's: the frame is dropped rather than delivered with a torn lower half.
    const ULONG landed = ReadRegister(reg::VideoPartStatus(ch)) & reg::kPartStatusMask;
    CompleteFrames(ch, seq, tookSecondPart, landed == seq << reg::kPartSequenceShift, width, height, interlaced);
  }
  return 0;
}

void Device::CompleteFrames(ULONG ch, ULONG seq, ULONG tookSecondPart, bool intact, ULONG width, ULONG height,
                            ULONG interlaced) {
  VideoSlots& slots = m_VideoSlots[ch];
  for (ULONG s = 0; s < kSlotsPerChannel; ++s) {
    if ((tookSecondPart & (1u << s)) == 0) continue;
    bool signal = false;
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&m_VideoSlotLock[ch][s], &lock);
    // A slot given back and taken again since the copy holds no part of this frame.
    if (slots.Allocated[s] && slots.FirstPartWritten[s] && slots.FirstPartSequence[s] == seq) {
      slots.FirstPartWritten[s] = 0;
      if (intact) {
        const LONG b = slots.WriteIndex[s];
        slots.WriteIndex[s] = b + 1 == static_cast<LONG>(kCaptureBuffersPerSlot) ? 0 : b + 1;
        FrameBufferState& state = slots.States[s][b];
        state.InputWidth = width;
        state.InputHeight = height;
        state.Interlaced = interlaced;
        StoreShared(state.Full, 1);
        signal = !LoadShared(m_bNoSignal[ch]);
      }
    }
    KeReleaseInStackQueuedSpinLock(&lock);
    if (signal) KeSetEvent(&slots.Events[s], IO_NO_INCREMENT, FALSE);
  }
}

LONG Device::DeliverAudioChunk(ULONG a) {
  if (!LoadShared(m_bAudioArmed[a])) return -1;
  const PUCHAR area = m_pbyAudioBuffer[a];
  if (area == nullptr) return -1;
  const PUCHAR src = area + (LoadShared(m_nLatchedAudioHalf[a]) == 1 ? 0 : m_nAudioChunkSize);
  AudioSlots& slots = m_AudioSlots[a];
  for (ULONG s = 0; s < kSlotsPerChannel; ++s) {
    KLOCK_QUEUE_HANDLE lock;
    KeAcquireInStackQueuedSpinLock(&m_AudioSlotLock[a][s], &lock);
    if (slots.Allocated[s]) {
      const LONG start = slots.WriteIndex[s];
      LONG found = -1;
      for (LONG k = start; k < static_cast<LONG>(kAudioBuffersPerSlot) && found < 0; ++k)
        if (!LoadShared(slots.Valid[s][k])) found = k;
      for (LONG k = 0; k < start && found < 0; ++k)
        if (!LoadShared(slots.Valid[s][k])) found = k;
      if (found >= 0 && slots.Buffers[s][found] != nullptr) {
        RtlCopyMemory(slots.Buffers[s][found], src, m_nAudioChunkSize);
        slots.Lengths[s][found] = m_nAudioChunkSize;
        StoreShared(slots.Valid[s][found], 1);  // the audio filter's timer looks for valid buffers
        slots.WriteIndex[s] = found + 1 == static_cast<LONG>(kAudioBuffersPerSlot) ? 0 : found + 1;
      }
    }
    KeReleaseInStackQueuedSpinLock(&lock);
  }
  return 0;
}

}  // namespace family1
