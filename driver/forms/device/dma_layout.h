// The DMA layout a family's Device takes from its description: a block per channel (or frame segment), or channel
// pairs sharing one buffer.
#pragma once

#include "driver/forms/device/channel_pair_dma.h"
#include "driver/forms/device/dma_blocks.h"

namespace forms {

// A description with kChannelPairs true lays its areas out in channel pairs; without it, or false, in blocks.
template <class Desc>
constexpr bool UsesChannelPairs() {
  if constexpr (requires { bool{Desc::kChannelPairs}; })
    return Desc::kChannelPairs;
  else
    return false;
}

template <class Desc, class Device, bool Pairs = UsesChannelPairs<Desc>()>
struct DmaLayout {
  using Type = DmaBlocks<Desc, Device>;
};

template <class Desc, class Device>
struct DmaLayout<Desc, Device, true> {
  using Type = ChannelPairDma<Desc, Device>;
};

template <class Desc, class Device>
using DmaLayoutOf = typename DmaLayout<Desc, Device>::Type;

}  // namespace forms
