// CHandlerDll: a handler library loaded for one printer.
#include "dispatcher/CHandlerDll.h"

#include "dispatcher/DispatcherLog.h"
#include "dispatcher/JobRecords.h"
#include "platform/base/error.h"
#include "resources/vqxr132_ids.h"
#include "support/base/text/BoundedText.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/CDriverDirectoryScope.h"
#include "support/system/files/DriverPaths.h"

// Loads the library while constructing and unwinds it in the destructor. A name passes the product
// check, then the path lookup, then the load, and entry points are bound only after all three
// succeed. Since a constructor returns nothing, callers ask IsLoaded; after a failure the pointers
// are null, CreateHandler returns null and the destructor calls nothing in the library.
CHandlerDll::CHandlerDll(LPCSTR printerName, LPCSTR libraryName) {
  CopyStringBounded(printerName_, sizeof printerName_, printerName ? printerName : "");
  if (libraryName && libraryName[0]) LoadFromDriverFolder(libraryName);
}

CHandlerDll::~CHandlerDll() {
  // Both calls run code inside the library, so they must come before the base destructor unmaps
  // it.
  if (deleteHandler_) deleteHandler_(handle_);
  handle_ = nullptr;
  if (preUnload_) preUnload_();
  // CDll's destructor frees the library.
}

void CHandlerDll::LoadFromDriverFolder(LPCSTR libraryName) {
  // Stored ahead of the checks, so GetLibraryName also reports a name that was refused.
  libraryName_ = libraryName;
  if (!IsProductHandlerLibrary(libraryName)) {
    LogDispatcherEventFmt("handler library %s refused: not the product's own", libraryName);
    return;
  }
  char path[MAX_PATH] = {};
  if (!GetDriverPath(libraryName, path)) {
    // A bare name would be searched beside the dispatcher instead.
    SetLastError(ERROR_PATH_NOT_FOUND);
    ShowMessageById(kStrLibraryLoadFailed, {libraryName, GetLastErrorText()});
    return;
  }
  CDriverDirectoryScope driverFolder;
  if (Load(path, false)) BindEntryPoints();
}

void CHandlerDll::BindEntryPoints() {
// The export's text and the cast's type both come from `name`, so a field declared with another
// signature does not compile.
#define VQX_BIND_ENTRY(name, field) field = reinterpret_cast<decltype(&::name)>(GetProcAddress(#name))
  VQX_BIND_ENTRY(CreateHandlerA, createHandlerA_);
  VQX_BIND_ENTRY(CreateHandlerW, createHandlerW_);
  VQX_BIND_ENTRY(DeleteHandler, deleteHandler_);
  VQX_BIND_ENTRY(IsHandlerActive, isHandlerActive_);
  VQX_BIND_ENTRY(OnAbortDocA, onAbortDocA_);
  VQX_BIND_ENTRY(OnEndDocA, onEndDocA_);
  VQX_BIND_ENTRY(OnDispatcherStartup, onDispatcherStartup_);
  VQX_BIND_ENTRY(OnStartDocA, onStartDocA_);
  VQX_BIND_ENTRY(PreUnload, preUnload_);
#undef VQX_BIND_ENTRY
}

HHANDLER CHandlerDll::CreateHandler(HandlerCallbackProc callback, int mode, void* pages, int* count) {
  // Cleared before the early return, so a library without CreateHandlerA reads as a count of 0.
  if (count) *count = 0;
  if (!createHandlerA_) return nullptr;
  handle_ = createHandlerA_(printerName_, callback, mode, pages, count);
  return handle_;
}
