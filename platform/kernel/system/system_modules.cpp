// The platform's own system modules and the lookup of their entries.
#include "platform/kernel/system/system_modules.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process_list.h"
#include "platform/kernel/system/terminal_install_mode.h"
#include "platform/kernel/version.h"

namespace platform {
namespace {

// Keeps a list of module descriptors and answers lookups by file name, by handle and by export
// name. Registering only stores a pointer; whether a module or an export exists is asked of its
// `present` predicate at lookup time, against the machine profile of that moment. The address of a
// descriptor doubles as the module's handle, so a descriptor must neither move nor be copied. The
// mutex guards the list, not the descriptors in it.
struct Registered {
  std::mutex mutex;
  std::vector<const SystemModule*> modules;
};

Registered& Modules() {
  // Built on the first call, so registration works from static initializers whatever order they
  // run in.
  static Registered* registered = new Registered;  // never destroyed: used until exit
  return *registered;
}

bool IsNt(const MachineProfile& m) { return m.IsNt(); }
bool NtFrom5(const MachineProfile& m) { return m.IsNt() && m.majorVersion >= 5; }
// Windows 9x and NT from 5.0 on; NT 4.0 has no tool-help functions.
bool HasToolHelp(const MachineProfile& m) { return !m.IsNt() || m.majorVersion >= 5; }
// NT 4.0, Terminal Server edition.
bool IsNt4TerminalServer(const MachineProfile& m) { return m.IsNt() && m.majorVersion == 4 && m.terminalServices; }
bool Always(const MachineProfile&) { return true; }

template <class Function>
FARPROC Entry(Function* function) {
  return reinterpret_cast<FARPROC>(function);
}

// The predicates leave gaps: NT 4.0 without terminal services finds only GetVersionExA here, while
// NT 5.0 also finds the tool-help and Termsrv entries but not the Ctx ones.
const SystemExport kKernel32[] = {
    {"GetVersionExA", Entry(GetVersionExA), nullptr},
    {"CreateToolhelp32Snapshot", Entry(CreateToolhelp32Snapshot), HasToolHelp},
    {"Process32First", Entry(Process32First), HasToolHelp},
    {"Process32Next", Entry(Process32Next), HasToolHelp},
    {"CtxGetIniMapping", Entry(CtxGetIniMapping), IsNt4TerminalServer},
    {"CtxSetIniMapping", Entry(CtxSetIniMapping), IsNt4TerminalServer},
    {"TermsrvAppInstallMode", Entry(TermsrvAppInstallMode), NtFrom5},
    {"SetTermsrvAppInstallMode", Entry(SetTermsrvAppInstallMode), NtFrom5},
};
const SystemModule kKernel32Module = {u"kernel32.dll", Always, kKernel32, std::size(kKernel32)};

const SystemExport kPsapi[] = {
    {"EnumProcesses", Entry(EnumProcesses), nullptr},
    {"EnumProcessModules", Entry(EnumProcessModules), nullptr},
    {"GetModuleFileNameExA", Entry(GetModuleFileNameExA), nullptr},
    {"GetModuleFileNameExW", Entry(GetModuleFileNameExW), nullptr},
};
const SystemModule kPsapiModule = {u"psapi.dll", IsNt, kPsapi, std::size(kPsapi)};

// Exists for the side effect of its initializer. It stands below the tables because objects in one
// file are initialized in order of definition.
const bool kRegistered = [] {
  RegisterSystemModule(&kKernel32Module);
  RegisterSystemModule(&kPsapiModule);
  return true;
}();

// The file name of a module name that is bare or in the system folder;
// empty for any other.
std::u16string SystemFileName(std::u16string_view fileName) {
  const size_t slash = fileName.find_last_of(u"\\/");
  if (slash == std::u16string_view::npos) return std::u16string(fileName);
  char16_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // A length of MAX_PATH or more means the path did not fit, and the view below would reach past
  // the buffer.
  if (length == 0 || length >= MAX_PATH) return std::u16string();
  if (CompareNoCase(fileName.substr(0, slash), std::u16string_view(folder, length)) != 0) return std::u16string();
  return std::u16string(fileName.substr(slash + 1));
}

}  // namespace

void RegisterSystemModule(const SystemModule* module) {
  Registered& registered = Modules();
  std::lock_guard<std::mutex> lock(registered.mutex);
  registered.modules.push_back(module);
}

const SystemModule* FindSystemModule(std::u16string_view fileName) {
  std::u16string name = SystemFileName(fileName);
  if (name.empty()) return nullptr;
  // "psapi" becomes "psapi.dll"; a name that already has a dot is compared as it stands.
  if (name.find(u'.') == std::u16string::npos) name += u".dll";
  Registered& registered = Modules();
  std::lock_guard<std::mutex> lock(registered.mutex);
  // The first name match decides, so a module absent from this machine gives null just like an
  // unknown name. The predicate runs with the lock held and must not call back into the lookups
  // here.
  for (const SystemModule* module : registered.modules)
    if (CompareNoCase(name, module->fileName) == 0) return module->present(Machine()) ? module : nullptr;
  return nullptr;
}

const SystemModule* SystemModuleOf(HMODULE handle) {
  Registered& registered = Modules();
  std::lock_guard<std::mutex> lock(registered.mutex);
  // `present` is not asked, so a handle handed out earlier is still recognised after the profile
  // changes.
  for (const SystemModule* module : registered.modules)
    if (reinterpret_cast<HMODULE>(const_cast<SystemModule*>(module)) == handle) return module;
  return nullptr;
}

FARPROC SystemModuleExport(const SystemModule* module, const char* name) {
  const MachineProfile& machine = Machine();
  for (size_t i = 0; i < module->exportCount; ++i) {
    const SystemExport& entry = module->exports[i];
    // Export names are case-sensitive, unlike module names.
    if (std::strcmp(entry.name, name) == 0) return !entry.present || entry.present(machine) ? entry.procedure : nullptr;
  }
  return nullptr;
}

}  // namespace platform
