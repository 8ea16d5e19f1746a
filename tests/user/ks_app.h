// What the application-side tests do over and over, in the Win32 and kernel-streaming calls an application makes:
// enumerating capture interfaces, property requests, pin creation, state changes and stream reads.
#pragma once

#include <windows.h>
#include <setupapi.h>
#include <ks.h>
#include <ksmedia.h>

#include <string>
#include <vector>

#include "tools/ks_client/device_interfaces.h"

namespace ks_app {

using Interface = ks_client::DeviceInterface;

// The present interfaces of `category`.
inline std::vector<Interface> Interfaces(const GUID& category) { return ks_client::DeviceInterfaces(category); }
HANDLE OpenFilter(const std::wstring& path);

// A property request: TRUE/FALSE as DeviceIoControl returns it, with *returned and GetLastError.
BOOL Property(HANDLE object, const GUID& set, ULONG id, ULONG flags, void* value, ULONG valueBytes, DWORD* returned);
// The same for a pin-factory property (KSP_PIN).
BOOL PinProperty(HANDLE filter, ULONG pinId, ULONG id, void* value, ULONG valueBytes, DWORD* returned);

// The format the filter's intersection offers for `range` on `pinId`.
std::vector<uint64_t> Intersect(HANDLE filter, ULONG pinId, const KS_DATARANGE_VIDEO& range);
// A KS_DATARANGE_VIDEO asking for one size, any subtype.
KS_DATARANGE_VIDEO VideoRange(LONG width, LONG height);

// KsCreatePin with the standard interface and medium; returns the Win32 error.
DWORD CreatePin(HANDLE filter, ULONG pinId, const KSDATAFORMAT* format, HANDLE* pin);
BOOL SetState(HANDLE pin, KSSTATE state);
// Creates the filter's clock and makes it the pin's master clock; the clock's handle, or nullptr.
HANDLE UseFilterClock(HANDLE filter, HANDLE pin);
KSSTATE GetState(HANDLE pin);

// One frame of a read: a stream header (with room for the frame information when `headerSize` says so), the buffer
// it points at, and the overlapped request with its event.
class Frame {
 public:
  explicit Frame(ULONG bytes, ULONG headerSize = sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO));
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  KSSTREAM_HEADER& Header() { return *reinterpret_cast<KSSTREAM_HEADER*>(header_.data()); }
  KS_FRAME_INFO& Info() { return *reinterpret_cast<KS_FRAME_INFO*>(&Header() + 1); }
  uint8_t* Data() { return data_.data(); }
  OVERLAPPED& Overlapped() { return overlapped_; }
  // IOCTL_KS_READ_STREAM with overlapped completion: TRUE, or FALSE with GetLastError (ERROR_IO_PENDING while the
  // frame waits to be filled).
  BOOL Read(HANDLE pin);
  // Waits until the read completed (GetOverlappedResult with wait).
  BOOL Wait(HANDLE pin, DWORD* bytes);

 private:
  std::vector<uint64_t> header_;
  std::vector<uint8_t> data_;
  OVERLAPPED overlapped_{};
};

}  // namespace ks_app
