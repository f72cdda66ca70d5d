// A callback library for the viewer: it remembers the window it was
// called with, and how often.
#include "platform/base/types.h"

namespace {
HWND lastWindow = nullptr;
int calls = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) LRESULT OnCreateWindowCallback(HWND window) {
  lastWindow = window;
  ++calls;
  return 0;
}

extern "C" __attribute__((visibility("default"))) HWND CallbackWindow() { return lastWindow; }
extern "C" __attribute__((visibility("default"))) int CallbackCalls() { return calls; }
