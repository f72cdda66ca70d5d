/*
 * Keeps a separate tool-tip window handle for each thread in thread-local storage.
 */
#include "platform/mfc/thread_state.h"

namespace {

thread_local HWND threadToolTip = nullptr;

}  // namespace

HWND AfxGetThreadToolTip() { return threadToolTip; }

void AfxSetThreadToolTip(HWND toolTip) { threadToolTip = toolTip; }
