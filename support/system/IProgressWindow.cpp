// The pump of a wait with or without its progress window.
#include "support/system/IProgressWindow.h"

#include "support/system/MessagePump.h"

int PumpProgress(IProgressWindow* window) {
  return window ? window->PumpMessages() : DispatchPendingMessages(nullptr, 0, 0);
}
