// A board's picture controls per video channel: the values the property set reads and writes, the input monitor
// hands to a board that applies them, and the frame fill applies where the board does not.
#pragma once

#include "driver/common/kernel.h"

#include <ksmedia.h>

namespace forms {

template <class Desc>
struct PictureControls {
  volatile LONG m_nContrast[Desc::kMaxVideoChannels];
  volatile LONG m_nBrightness[Desc::kMaxVideoChannels];
  volatile LONG m_nSaturation[Desc::kMaxVideoChannels];
  volatile LONG m_nHue[Desc::kMaxVideoChannels];
  volatile LONG m_nSharpness[Desc::kMaxVideoChannels];

  // The values a channel starts with: the middle of each 0-255 range, no sharpening.
  void ResetPictureControls(ULONG ch) {
    m_nBrightness[ch] = 128;
    m_nContrast[ch] = 128;
    m_nHue[ch] = 128;
    m_nSaturation[ch] = 128;
    m_nSharpness[ch] = 0;
  }

  // Channel ch's stored value for a picture-control property id, or nullptr for an id outside the set.
  volatile LONG* PictureControl(ULONG ch, ULONG id) {
    switch (id) {
      case KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS: return &m_nBrightness[ch];
      case KSPROPERTY_VIDEOPROCAMP_CONTRAST: return &m_nContrast[ch];
      case KSPROPERTY_VIDEOPROCAMP_HUE: return &m_nHue[ch];
      case KSPROPERTY_VIDEOPROCAMP_SATURATION: return &m_nSaturation[ch];
      case KSPROPERTY_VIDEOPROCAMP_SHARPNESS: return &m_nSharpness[ch];
      default: return nullptr;
    }
  }
};

}  // namespace forms
