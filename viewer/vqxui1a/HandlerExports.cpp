// The viewer library's handler entry points (support/HandlerPlugin.h).
// OnAbortDocA and OnDispatcherStartup are not exported: callers apply their
// own defaults for them.
#include <cstring>
#include <memory>
#include <new>

#include "platform/base/codepage.h"
#include "support/protocol/HandlerPlugin.h"
#include "support/system/ErrorReporter.h"
#include "support/ui/ProductHelp.h"
#include "viewer/CPdfPropSheet.h"
#include "viewer/HandlerJobs.h"
#include "viewer/vqxui1a/CViewerApp.h"

namespace {

// The handle is the sheet's own address, with no table behind it to check against: it must come
// from a create call and is dead after DeleteHandler.
CPdfPropSheet* SheetOf(HHANDLER handler) { return reinterpret_cast<CPdfPropSheet*>(handler); }
HHANDLER HandleOf(CPdfPropSheet* sheet) { return reinterpret_cast<HHANDLER>(sheet); }

}  // namespace

// Hands out no pages, so the count is 0. When memory runs out the caller gets a null handle and no
// message.
HANDLER_EXPORT HHANDLER WINAPI CreateHandlerA(LPCSTR printer, HandlerCallbackProc, int mode, void*, int* pageCount) {
  if (pageCount) *pageCount = 0;
  CPdfPropSheet* sheet = new (std::nothrow) CPdfPropSheet(printer, nullptr, mode);
  // Follows the constructor because HoldReaderLibrary loads nothing itself: it takes a use only of
  // a reader library that is already bound.
  if (sheet && mode == HANDLER_MODE_VIEWER) HoldReaderLibrary();
  return HandleOf(sheet);
}

HANDLER_EXPORT HHANDLER WINAPI CreateHandlerW(LPCWSTR printer, HandlerCallbackProc, int mode, void* pages,
                                              int* pageCount) {
  if (pageCount) *pageCount = 0;
  char name[MAX_PATH] = "";
  // The conversion returns 0 when the name with its terminator does not fit in MAX_PATH bytes, and
  // may leave part of it behind; the sheet then gets an empty name. A null printer also becomes an
  // empty name here.
  if (printer && WideCharToMultiByte(CP_ACP, 0, printer, -1, name, MAX_PATH, nullptr, nullptr) == 0) name[0] = '\0';
  CPdfPropSheet* sheet = new (std::nothrow) CPdfPropSheet(name, nullptr, mode);
  if (!sheet) {
    ShowInternalError("could not create CPdfPropSheet");
    return nullptr;
  }
  // Without both pointers no pages are copied and the count stays 0.
  if (pages && pageCount) *pageCount = sheet->CopyPagesW(static_cast<PROPSHEETPAGEW*>(pages));
  return HandleOf(sheet);
}

HANDLER_EXPORT void WINAPI DeleteHandler(HHANDLER handler) { delete SheetOf(handler); }

HANDLER_EXPORT int WINAPI IsHandlerActive(HHANDLER handler) { return handler ? SheetActivity(*SheetOf(handler)) : 0; }

HANDLER_EXPORT void WINAPI OnStartDocA(HHANDLER handler, VqJob*, int*, int*) {
  // A new job changes the document: what was converted of it goes. The
  // caller's presets stand.
  if (handler) SheetOf(handler)->GetConversion().StopConversion(TRUE);
}

HANDLER_EXPORT void WINAPI OnEndDocA(HHANDLER handler, VqJob* job, int* result, int* deleteHandler) {
  // On a null argument the two results keep the values the caller gave them.
  if (!handler || !job || !result || !deleteHandler) return;
  EndDocInSheet(*SheetOf(handler), *job, result, deleteHandler);
}

HANDLER_EXPORT void WINAPI PreUnload() { CloseProductHelp(); }

// Needs no handle: the sheet lives for this one modal call and is deleted on return. The result is
// 2 if it cannot be created, else DoModal's.
HANDLER_EXPORT int WINAPI HandlerPropertiesA(HWND parent, LPCSTR printer) {
  const std::unique_ptr<CPdfPropSheet> sheet(new (std::nothrow)
                                                 CPdfPropSheet(printer, parent, HANDLER_MODE_PROPERTIES));
  if (!sheet) {
    ShowInternalError("could not create CPdfPropSheet");
    return 2;
  }
  return static_cast<int>(sheet->DoModal());
}
