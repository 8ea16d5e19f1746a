// The work frames a video pin owns for its family's frame fill (`Family::WorkFrames`, a base of the pin), allocated
// with the pin and freed with it: the decode, scale and rotate frames of the reference fill, or the two snapshot
// frames of the snapshot fill.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

template <ULONG FrameSize>
struct ReferenceWorkFrames {
  // A failed allocation leaves the pointer empty; the frame fill treats that as a missing work frame.
  ReferenceWorkFrames()
      : m_pRotateBuffer(static_cast<PUCHAR>(ExAllocatePool(NonPagedPoolNx, FrameSize))),
        m_pScaleBuffer(static_cast<PUCHAR>(ExAllocatePool(NonPagedPoolNx, FrameSize))),
        m_pDecodeBuffer(static_cast<PUCHAR>(ExAllocatePool(NonPagedPoolNx, FrameSize))) {}
  ~ReferenceWorkFrames() {
    const PUCHAR frames[] = {m_pRotateBuffer, m_pScaleBuffer, m_pDecodeBuffer};
    for (PUCHAR frame : frames)
      if (frame != nullptr) ExFreePool(frame);
  }
  ReferenceWorkFrames(const ReferenceWorkFrames&) = delete;
  ReferenceWorkFrames& operator=(const ReferenceWorkFrames&) = delete;

  PUCHAR m_pRotateBuffer;
  PUCHAR m_pScaleBuffer;
  PUCHAR m_pDecodeBuffer;
};

// The snapshot fill's frames of `Bytes` each (by default one tight YUY2 picture of 4096 x 2560), tagged `Tag`:
// scalerSnapshot holds the captured frame at the input size (the scalers' and conversions' input), yuv2Snapshot the
// scaled YUY2 frame at the output size before its conversion to NV12 or RGB.
template <ULONG Tag, ULONG Bytes = 0x1400000>
struct SnapshotFrames {
  static constexpr ULONG kSnapshotBytes = Bytes;

  // A failed allocation leaves the pointer empty; the frame fill answers with a message frame where it needs it.
  SnapshotFrames()
      : scalerSnapshot(static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPoolNx, kSnapshotBytes, Tag))),
        yuv2Snapshot(static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPoolNx, kSnapshotBytes, Tag))) {}
  ~SnapshotFrames() {
    if (scalerSnapshot != nullptr) ExFreePoolWithTag(scalerSnapshot, Tag);
    if (yuv2Snapshot != nullptr) ExFreePoolWithTag(yuv2Snapshot, Tag);
  }
  SnapshotFrames(const SnapshotFrames&) = delete;
  SnapshotFrames& operator=(const SnapshotFrames&) = delete;

  PUCHAR scalerSnapshot;
  PUCHAR yuv2Snapshot;
};

}  // namespace forms
