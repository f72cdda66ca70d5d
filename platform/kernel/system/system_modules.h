// The modules of the system folder that the platform provides itself
// ("kernel32.dll", "psapi.dll", "wtsapi32.dll"...): LoadLibrary of such a
// name, bare or in the system folder, gives the platform's module when the
// machine profile's Windows has it, and GetProcAddress finds the entries
// that Windows version exports, so that code which looks entries up at run
// time meets the same gaps as on each version.
//
// A system module is never unloaded; FreeLibrary of it succeeds and does
// nothing. GetModuleFileName names it in the system folder. Thread-safe.
#pragma once

#include <string_view>

#include "platform/base/machine.h"
#include "platform/base/types.h"
#include "platform/kernel/module.h"

namespace platform {

struct SystemExport {
  const char* name;
  FARPROC procedure;
  // Whether the profile's Windows exports it; null: every version that has
  // the module.
  bool (*present)(const MachineProfile&);
};

struct SystemModule {
  const char16_t* fileName;  // "name.dll", lower case
  bool (*present)(const MachineProfile&);
  const SystemExport* exports;
  size_t exportCount;
};

// Makes a module known; `module` must live until exit. The platform
// registers its own at load time.
void RegisterSystemModule(const SystemModule* module);

// The system module `fileName` names (a bare name, or one in the system
// folder), when it exists on this machine; null otherwise.
const SystemModule* FindSystemModule(std::u16string_view fileName);
// Whether `module` is a system module's handle.
const SystemModule* SystemModuleOf(HMODULE module);
// The export of that name on this machine, or null.
FARPROC SystemModuleExport(const SystemModule* module, const char* name);

}  // namespace platform
