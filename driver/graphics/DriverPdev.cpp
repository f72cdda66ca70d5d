/*
 * Makes, checks and frees the per-device state that the driver's hooks work on. Allocation and
 * release are paired so that a partly made device goes through the same release as a finished one,
 * and ValidatePdev turns the engine's surface back into the device at the start of a hook. A
 * module-wide switch tells which output road is in use.
 */
#include "driver/graphics/DriverPdev.h"

#include <new>

#include "driver/graphics/DocumentLifecycle.h"
#include "platform/base/error.h"

bool AllocatePdevResources(DriverPdev& pdev) {
  pdev.document.reset(new (std::nothrow) DocumentState);
  pdev.clipEnumBuffer.reset(new (std::nothrow) BYTE[kClipEnumBufferSize]);
  pdev.fontTableNode.reset(new (std::nothrow) FontTableNode);
  if (pdev.document && pdev.clipEnumBuffer && pdev.fontTableNode) {
    return true;
  }
  ReleasePdevResources(pdev);
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

void ReleasePdevResources(DriverPdev& pdev) {
  if (pdev.document) {
    DocumentState& document = *pdev.document;
    document.dispatcher.AbortJob();
    document.started = false;
    (void)EndDocWorker(pdev);
  }
  // Freed only after EndDocWorker, which still works on this state.
  pdev.document.reset();
  if (pdev.palette != nullptr) (void)EngDeletePalette(pdev.palette);
  pdev.palette = nullptr;
  pdev.clipEnumBuffer.reset();
  pdev.fontTableNode.reset();
}

DriverPdev* ValidatePdev(SURFOBJ* surface, bool pageNotRequired, bool errorTolerated) {
  if (surface == nullptr || surface->iType != STYPE_DEVICE) return nullptr;
  auto* pdev = reinterpret_cast<DriverPdev*>(surface->dhpdev);
  // The document is checked here because Failed() and the page test below dereference it.
  if (pdev == nullptr || pdev->signature != kPdevSignature || !pdev->document) return nullptr;
  if (!errorTolerated && pdev->Failed()) return nullptr;
  if (!pageNotRequired && pdev->document->pageFirstRecord == 0) return nullptr;
  return pdev;
}

namespace {
bool g_kernelRoad = false;
}  // namespace

bool KernelRoad() { return g_kernelRoad; }
void SetKernelRoad(bool on) { g_kernelRoad = on; }

int PdevResolution(const DriverPdev& pdev) { return pdev.devMode.priv.Resolution; }
