// The composition every board family's Device starts from: the device forms over the family's description, with the
// identity, counts and version facts that they, the video side and the audio side read.
#pragma once

#include "driver/common/kernel.h"
#include "driver/forms/device/audio_half_delivery.h"
#include "driver/forms/device/board_access.h"
#include "driver/forms/device/capture_engine_control.h"
#include "driver/forms/device/channel_format.h"
#include "driver/forms/device/channel_work.h"
#include "driver/forms/device/client_slots.h"
#include "driver/forms/device/device_power.h"
#include "driver/forms/device/device_resources.h"
#include "driver/forms/device/dma_layout.h"
#include "driver/forms/device/filter_factories.h"
#include "driver/forms/device/input_monitor.h"
#include "driver/forms/device/pcie_link.h"
#include "driver/forms/device/picture_controls.h"

namespace forms {

// A board's client slots and channel work: with audio channels, the video and audio slots, the audio-half delivery,
// both kinds of channel work and each audio channel's DPC; without, the video slots and video channel work alone.
template <class Desc, class Device, bool = HasAudioChannels<Desc>()>
struct CaptureChannels : ClientSlots<Desc>, AudioHalfDelivery<Desc, Device>, ChannelWork<Desc, Device> {
  KDPC m_AudioDpc[Desc::kAudioChannels];

  // Add's part for the audio channels: the halves' size, the channels' gates and DPCs.
  void InitializeAudioChannels() {
    Device& device = static_cast<Device&>(*this);
    device.m_nAudioChunkSize = Desc::kAudioChunkSize;
    for (KEVENT& gate : device.m_AudioChannelGate) KeInitializeEvent(&gate, SynchronizationEvent, TRUE);
    for (KDPC& dpc : m_AudioDpc) KeInitializeDpc(&dpc, AudioDpc, &device);
  }

 private:
  // An audio channel's DPC, which the interrupt routine queues with the channel as SystemArgument1 and the Device as
  // SystemArgument2.
  static void AudioDpc(PKDPC, PVOID, PVOID channel, PVOID device) {
    static_cast<Device*>(device)->ProcessAudioInterrupt(static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(channel)));
  }
};

template <class Desc, class Device>
struct CaptureChannels<Desc, Device, false> : VideoClientSlots<Desc>, VideoChannelWork<Desc, Device> {
  void InitializeAudioChannels() {}
};

// `Device` (the family's, deriving from this) gives the forms' hooks; `InterruptService` is the family's interrupt
// routine, called with the Device as its context. The forms hold the client slots, the audio-half delivery (on a
// board with audio channels), the polling loop and input checks, the filter factories, the channels' run state and
// interrupt hand-over, the power state, the guarded register access, the start resources and the link report, the
// picture controls, the DMA memory (blocks, or channel pairs: DmaLayoutOf) and the capture engine's control; the
// members below are the board's identity, counts and version facts (Add and identification fill them in) and its
// KSDEVICE.
template <class Desc, class Device, PKSERVICE_ROUTINE InterruptService>
struct CaptureDevice : CaptureChannels<Desc, Device>,
                       InputMonitor<Desc, Device>,
                       FilterFactories<Desc, Device>,
                       DevicePower<Device>,
                       BoardAccess<Device>,
                       DeviceResources<Device, InterruptService>,
                       PcieLink<Device>,
                       PictureControls<Desc>,
                       DmaLayoutOf<Desc, Device>,
                       CaptureEngineControl<Desc, Device> {
  USHORT m_wDeviceId;  // from the PCI configuration space, read at Add
  USHORT m_wVendorId;
  ULONG m_nVideoChannels;   // of the board's model
  ULONG m_nLineIn;          // 1 on a model with a line input, else 0
  ULONG HW_VER;             // the hardware version from REG_HW_VERSION
  ULONG m_nTransport;       // the frame transport from REG_HW_VERSION
  ULONG m_nBoardIndex;      // numbers the board's filters across boards
  ULONG m_bExtendedStatus;  // the board reports input rate and HDCP state and takes the output format
  ULONG m_bHwProcAmp;       // the board applies the picture controls
  PKSDEVICE m_pKsDevice;

  // The forms' part of Add, on a zeroed Device: the block plan and the audio channels; every channel without signal,
  // with the starting format records and picture controls; the slot events; the board's PCI identity.
  // `createFilterFactories` creates the board's filter factories at start.
  void InitializeCaptureDevice(PKSDEVICE ksDevice,
                               typename FilterFactories<Desc, Device>::FilterFactoryCreator createFilterFactories) {
    Device& device = static_cast<Device&>(*this);
    m_pKsDevice = ksDevice;
    device.m_pCreateFilterFactories = createFilterFactories;
    device.m_nDmaBlocks = Desc::kDmaBlocks;
    device.m_nDmaBlockSize = Desc::kDmaBlockSize;
    for (ULONG ch = 0; ch < Desc::kMaxVideoChannels; ++ch) {
      device.m_bNoSignal[ch] = 1;
      ResetChannelFormats(device.m_ChannelFormat[ch], kFormatCodeYuy2);
      device.ResetPictureControls(ch);
    }
    device.InitializeSlotEvents();
    device.InitializeAudioChannels();
    m_wVendorId = static_cast<USHORT>(device.ReadPciIdDword());
    m_wDeviceId = device.ReadPciDeviceId();
  }
};

}  // namespace forms
