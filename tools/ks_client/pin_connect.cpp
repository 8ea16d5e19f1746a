// The pin-creation request: the connection (standard streaming interface, any-instance medium) and the format.
#include "tools/ks_client/pin_connect.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace ks_client {

DWORD CreateStreamingPin(HANDLE filter, ULONG pinId, const KSDATAFORMAT* format, HANDLE* pin) {
  std::vector<uint64_t> request((sizeof(KSPIN_CONNECT) + format->FormatSize + 7) / 8);
  auto* connect = reinterpret_cast<KSPIN_CONNECT*>(request.data());
  connect->Interface.Set = KSINTERFACESETID_Standard;
  connect->Interface.Id = KSINTERFACE_STANDARD_STREAMING;
  connect->Medium.Set = KSMEDIUMSETID_Standard;
  connect->Medium.Id = KSMEDIUM_TYPE_ANYINSTANCE;
  connect->PinId = pinId;
  connect->Priority = KSPRIORITY{KSPRIORITY_NORMAL, 1};
  std::memcpy(connect + 1, format, format->FormatSize);
  return KsCreatePin(filter, connect, GENERIC_READ, pin);
}

}  // namespace ks_client
