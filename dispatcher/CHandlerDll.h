// CHandlerDll: a handler library loaded for one printer, with its entry
// points bound by name and the handler object it created.
//
// Only the product's own handler library is loaded (IsProductHandlerLibrary:
// a bare file name, never a path), and only from the printer-driver folder,
// by its full path there, with that folder made the current folder for the
// time of the load. Any other name, and a library that does not load, give
// an object that is not loaded (IsLoaded false); a failed load has shown
// message kStrLibraryLoadFailed. Entry points the library does not export
// stay null; callers then apply their own defaults.
//
// Ownership: the object holds one load of the library and the handler it
// created; the destructor deletes that handler (DeleteHandler, also with a
// null handle), calls PreUnload, then frees the library. Main thread only.
#pragma once

#include <string>

#include "platform/base/types.h"
#include "support/protocol/HandlerPlugin.h"
#include "support/system/CDll.h"

class CHandlerDll : public CDll {
 public:
  // The printer name is kept cut to VqJob::kNameSize - 1 bytes (empty when
  // null); an empty library name loads nothing.
  CHandlerDll(LPCSTR printerName, LPCSTR libraryName);
  ~CHandlerDll() override;

  [[nodiscard]] bool IsLoaded() const { return GetHandle() != nullptr; }
  // Clears *count when given; calls CreateHandlerA when bound with the
  // printer name and keeps and returns the handle; else 0.
  HHANDLER CreateHandler(HandlerCallbackProc callback, int mode, void* pages, int* count);

  HHANDLER GetHandlerHandle() const { return handle_; }
  LPCSTR GetPrinterName() const { return printerName_; }
  // The library name as asked for (not its path).
  LPCSTR GetLibraryName() const { return libraryName_.c_str(); }

  // The entry points, null when not exported.
  decltype(&::CreateHandlerA) createHandlerA_ = nullptr;
  decltype(&::CreateHandlerW) createHandlerW_ = nullptr;
  decltype(&::DeleteHandler) deleteHandler_ = nullptr;
  decltype(&::IsHandlerActive) isHandlerActive_ = nullptr;
  decltype(&::OnAbortDocA) onAbortDocA_ = nullptr;
  decltype(&::OnEndDocA) onEndDocA_ = nullptr;
  decltype(&::OnDispatcherStartup) onDispatcherStartup_ = nullptr;
  decltype(&::OnStartDocA) onStartDocA_ = nullptr;
  decltype(&::PreUnload) preUnload_ = nullptr;

 private:
  void LoadFromDriverFolder(LPCSTR libraryName);
  void BindEntryPoints();

  HHANDLER handle_ = nullptr;
  char printerName_[VqJob::kNameSize] = {};
  std::string libraryName_;
};
