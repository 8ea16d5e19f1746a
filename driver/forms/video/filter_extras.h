// What a family adds to its video filter's context (`Family::FilterExtras`, a base of the filter): nothing, or the
// drain event its pins' state steps wait on. The context is zeroed pool, so each extra is set up by
// InitializeFilterExtras when the filter is created, never by a constructor.
#pragma once

#include "driver/common/kernel.h"

namespace forms {

struct NoFilterExtras {
  void InitializeFilterExtras() {}
};

// Marks the moments at which a waiting drain tests the processing pass count again: set by a pin's ACQUIRE and RUN
// when no pass is running and at the end of an applied format change, cleared by each drain before it waits.
// Notification type, created signalled.
struct DrainEvent {
  KEVENT m_DrainEvent;

  void InitializeFilterExtras() { KeInitializeEvent(&m_DrainEvent, NotificationEvent, TRUE); }
};

}  // namespace forms
