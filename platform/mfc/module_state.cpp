/*
 * Holds the process-wide resource handle in an atomic, so access needs no lock.
 */
#include "platform/mfc/module_state.h"

#include <atomic>

namespace {

std::atomic<HINSTANCE> resourceHandle{nullptr};

}  // namespace

HINSTANCE AfxGetResourceHandle() { return resourceHandle.load(); }

void AfxSetResourceHandle(HINSTANCE resources) { resourceHandle.store(resources); }
