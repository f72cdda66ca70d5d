// The configuration module of a printer's driver, loaded for one call (see
// driver_ui.h). Internal to the spooler.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/kernel/module.h"

namespace platform::spooler {

class ConfigModule {
 public:
  // Loads the module that `printer`'s driver names as its configuration
  // file; Loaded() is false when the printer, its driver or the module
  // is not there. Takes no spooler lock, and must be made without one:
  // the module calls back into the spooler.
  explicit ConfigModule(const std::u16string& printer);
  ~ConfigModule();
  ConfigModule(const ConfigModule&) = delete;
  ConfigModule& operator=(const ConfigModule&) = delete;

  bool Loaded() const { return module_ != nullptr; }
  // The export of that name as the type F; null when there is none.
  template <class F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(Find(name));
  }

 private:
  FARPROC Find(const char* name) const;
  HMODULE module_ = nullptr;
};

// Tells the module of `printer`'s driver a printer event (DrvPrinterEvent,
// as the spooler does: without user interface); nothing when it has no
// module or no such entry point. The same lock rule as ConfigModule.
void TellPrinterEvent(const std::u16string& printer, INT event);

// The document events a printer DC tells its printer's configuration
// module: those it names in its answer to DOCUMENTEVENT_QUERYFILTER, every
// event when it does not answer the query, none when it has no
// DrvDocumentEvent.
class DocumentEvents {
 public:
  DocumentEvents() = default;
  explicit DocumentEvents(const std::u16string& printer);
  // DrvDocumentEvent's answer, or DOCUMENTEVENT_UNSUPPORTED for an event
  // the module did not ask for.
  INT Tell(HDC hdc, INT event, ULONG inSize, void* in, ULONG outSize, void* out) const;

 private:
  std::u16string printer_;
  std::vector<DWORD> wanted_;
  bool all_ = false;
};

}  // namespace platform::spooler
