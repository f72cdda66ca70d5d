// The pump of a wait with or without its progress window.
#include "support/IProgressWindow.h"

#include "support/MessagePump.h"

int PumpProgress(IProgressWindow* window) {
  return window ? window->PumpMessages() : DispatchPendingMessages(nullptr, 0, 0);
}
