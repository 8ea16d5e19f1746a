// How an audio capture pin hands the filter's ring to its stream buffers: the kind a family's AudioReads names,
// with what the pin keeps of its connection format and the check that format passes at the pin's creation.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/audio/audio_capture.h"

#include <ksmedia.h>

namespace forms {

// Whole 960-byte units of audio with silence after them: every processed buffer is full and complete.
struct PaddedAudioUnits {
  struct PinFormat {};  // the pin keeps nothing of its format

  static NTSTATUS ValidateAudioFormat(PinFormat& format, const KSPIN* pin) { return STATUS_SUCCESS; }
  // Bytes written into the buffer: all of them (none without a ring).
  template <class Family>
  static ULONG Read(AudioCaptureContext<Family>* filter, const PinFormat& format, PUCHAR buffer, ULONG bytes) {
    return ReadAudioRing(filter, buffer, bytes);
  }
  static bool Completes(ULONG used, ULONG requested, bool boardGone) { return used == requested; }
};

// Whole blocks of the pin's nBlockAlign and nothing else: a buffer holds what the ring had, rounded down to whole
// blocks, and one that received nothing stays with the pin for the next pass, unless the board is gone or stopped:
// no more audio comes, and the application's read comes back with what it got, even nothing.
struct WholeAudioBlocks {
  struct PinFormat {
    WAVEFORMATEX m_WaveFormat;  // the connection format as checked at creation; fixed for the pin's life
  };

  // The pin's connection format must be a whole WAVEFORMATEX (82 bytes with its data format) whose nBlockAlign is
  // nChannels x wBitsPerSample / 8 and not 0; it is kept in `format`. STATUS_NO_MATCH otherwise.
  static NTSTATUS ValidateAudioFormat(PinFormat& format, const KSPIN* pin);
  template <class Family>
  static ULONG Read(AudioCaptureContext<Family>* filter, const PinFormat& format, PUCHAR buffer, ULONG bytes) {
    return ReadAudioRing(filter, buffer, bytes, format.m_WaveFormat.nBlockAlign);
  }
  static bool Completes(ULONG used, ULONG requested, bool boardGone) { return used != 0 || boardGone; }
};

}  // namespace forms
