// Loading a driver's configuration module for one call.
#include "platform/spooler/internal/config_module.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/spooler/driver_ui.h"
#include "platform/spooler/internal/spooler_store.h"

namespace platform::spooler {

// Finds the configuration module through the printer's record and its driver's record for the
// machine's own environment, and keeps it loaded for the life of the object. Printer events and
// document events are sent through such short-lived objects. DocumentEvents asks the module once
// which events it wants and afterwards loads it only for those. Most paths save and restore the
// last error, so that a missing module or entry point does not show in the caller's own call.
ConfigModule::ConfigModule(const std::u16string& printer) {
  // The caller's last error is what its own call sets; a module that is not
  // there is no failure of it.
  DWORD error = GetLastError();
  PrinterRecord record;
  DriverRecord driver;
  if (!printer.empty() && ReadPrinter(printer, &record) && ReadDriver(MachineEnvironment(), record.driver, &driver) &&
      !driver.configFile.empty()) {
    module_ = LoadLibraryW(driver.configFile.c_str());
  }
  SetLastError(error);
}

ConfigModule::~ConfigModule() {
  if (module_) (void)FreeLibrary(module_);
}

// The function returned belongs to the loaded module and must not be called after this object is
// destroyed.
FARPROC ConfigModule::Find(const char* name) const {
  if (!module_) return nullptr;
  DWORD error = GetLastError();
  FARPROC function = GetProcAddress(module_, name);
  SetLastError(error);
  return function;
}

// The event's outcome is dropped. The name is copied because the entry point takes a writable
// string.
void TellPrinterEvent(const std::u16string& printer, INT event) {
  ConfigModule module(printer);
  auto tell = module.Get<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  if (!tell) return;
  DWORD error = GetLastError();
  std::u16string name = printer;
  (void)tell(name.data(), event, PRINTER_EVENT_FLAG_NO_UI, 0);
  SetLastError(error);
}

namespace {

INT CallDocumentEvent(const ConfigModule& module, const std::u16string& printer, HDC hdc, INT event, ULONG inSize,
                      void* in, ULONG outSize, void* out) {
  auto tell = module.Get<PFN_DrvDocumentEvent>("DrvDocumentEvent");
  if (!tell) return DOCUMENTEVENT_UNSUPPORTED;
  HANDLE handle = nullptr;
  // If the printer cannot be opened the module is still told, with a null handle.
  if (!OpenPrinterW(printer.c_str(), &handle, nullptr)) handle = nullptr;
  INT result = tell(handle, hdc, event, inSize, in, outSize, out);
  if (handle) ClosePrinter(handle);
  return result;
}

}  // namespace

DocumentEvents::DocumentEvents(const std::u16string& printer) : printer_(printer) {
  ConfigModule module(printer);
  // Without the entry point the list stays empty.
  if (!module.Get<PFN_DrvDocumentEvent>("DrvDocumentEvent")) return;
  constexpr UINT kSlots = DOCUMENTEVENT_LAST;
  struct {
    DOCEVENT_FILTER head;
    // The structure ends in an array of one, so 14 more entries behind it make the 15 that
    // cElementsAllocated promises.
    DWORD more[kSlots - 1];
  } filter{};
  filter.head.cElementsAllocated = kSlots;
  INT answer =
      CallDocumentEvent(module, printer, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, sizeof filter, &filter);
  // A refusal, an empty list or a count beyond the 15 slots gives no usable filter, so every event
  // is sent.
  if (answer != DOCUMENTEVENT_SUCCESS || filter.head.cElementsReturned == 0 || filter.head.cElementsReturned > kSlots) {
    all_ = true;
    return;
  }
  wanted_.assign(filter.head.aDocEventCall, filter.head.aDocEventCall + filter.head.cElementsReturned);
}

INT DocumentEvents::Tell(HDC hdc, INT event, ULONG inSize, void* in, ULONG outSize, void* out) const {
  if (!all_ && std::find(wanted_.begin(), wanted_.end(), static_cast<DWORD>(event)) == wanted_.end()) {
    return DOCUMENTEVENT_UNSUPPORTED;
  }
  DWORD error = GetLastError();
  ConfigModule module(printer_);
  INT result = CallDocumentEvent(module, printer_, hdc, event, inSize, in, outSize, out);
  SetLastError(error);
  return result;
}

}  // namespace platform::spooler

using platform::spooler::ConfigModule;

// Passes on the caller's handle and uses no filter. An unknown handle is a failure, while a
// missing entry point is merely unsupported.
INT DocumentEvent(HANDLE printer, HDC hdc, INT event, ULONG inSize, void* in, ULONG outSize, void* out) {
  auto handle = platform::spooler::LookupPrinter(printer);
  if (!handle) return DOCUMENTEVENT_FAILURE;
  ConfigModule module(handle->printer);
  auto tell = module.Get<PFN_DrvDocumentEvent>("DrvDocumentEvent");
  return tell ? tell(printer, hdc, event, inSize, in, outSize, out) : DOCUMENTEVENT_UNSUPPORTED;
}
