// Modules over the host's dynamic loader.
#include "platform/kernel/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/files/host_io.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/system/system_modules.h"

namespace platform {
namespace {

struct LoadedModule {
  void* handle;
  std::string hostPath;
  unsigned loads;
  // Its entry point was told DLL_PROCESS_ATTACH (not while only data loads
  // hold it).
  bool started;
};

struct ModuleTable {
  std::mutex mutex;
  std::vector<LoadedModule> modules;
};

// Never destroyed: modules may be freed from other static destructors.
ModuleTable& Modules() {
  static ModuleTable* table = new ModuleTable;
  return *table;
}

const std::string& ProgramPath() {
  static const std::string path = [] {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
  }();
  return path;
}

void* ProgramHandle() {
  static void* const handle = dlopen(nullptr, RTLD_NOW);
  return handle;
}

std::string Canonical(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

// The folder of the module that holds `address`.
std::string FolderOfCaller(const void* address) {
  Dl_info info;
  if (dladdr(address, &info) && info.dli_fname && info.dli_fname[0]) {
    const std::string path = Canonical(info.dli_fname);
    if (!path.empty() && path[0] == '/') return HostFolderOf(path);
  }
  return HostFolderOf(ProgramPath());
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view end) {
  return text.size() >= end.size() && CompareNoCase(text.substr(text.size() - end.size()), end) == 0;
}

// "x.dll" -> "x.so", "x" -> "x.so"; other extensions are kept.
std::u16string HostModuleName(std::u16string name) {
  const size_t nameStart = name.find_last_of(u"\\/:") + 1;
  if (EndsWithNoCase(name, u".dll")) {
    name.replace(name.size() - 4, 4, u".so");
  } else if (name.find(u'.', nameStart) == std::u16string::npos) {
    name += u".so";
  }
  return name;
}

bool HasFolder(std::u16string_view name) { return name.find_first_of(u"\\/:") != std::u16string_view::npos; }

// The host file a module name stands for, searched as the header says.
bool FindModuleFile(std::u16string_view name, const void* caller, std::string* hostPath) {
  const std::u16string fileName = HostModuleName(std::u16string(name));
  if (HasFolder(fileName)) {
    if (!HostPathFromWindows(fileName, hostPath)) return false;
    if (access(hostPath->c_str(), F_OK) != 0) return Fail(ERROR_MOD_NOT_FOUND);
    *hostPath = Canonical(*hostPath);
    return true;
  }
  if (!IsValidWindowsName(fileName)) return Fail(ERROR_MOD_NOT_FOUND);
  for (const std::string& folder : {FolderOfCaller(caller), HostFolderOf(ProgramPath())}) {
    std::string found;
    if (FindNameNoCase(folder, fileName, &found)) {
      *hostPath = Canonical(folder + "/" + found);
      return true;
    }
  }
  return Fail(ERROR_MOD_NOT_FOUND);
}

// Loads and unloads one after the other, as the Windows loader lock does, so
// that a module's entry point has run before another thread gets its handle;
// recursive, since an entry point may load or free modules itself.
std::recursive_mutex& LoaderLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

// The module's own entry point, null when it has none: dlsym also searches
// the libraries the module depends on, whose entry points are not its own.
ModuleEntryPoint EntryPointOf(void* handle, const std::string& hostPath) {
  void* symbol = dlsym(handle, "DllMain");
  Dl_info info;
  if (!symbol || !dladdr(symbol, &info) || !info.dli_fname || Canonical(info.dli_fname) != hostPath) return nullptr;
  ModuleEntryPoint entry;
  static_assert(sizeof entry == sizeof symbol);
  std::memcpy(&entry, &symbol, sizeof entry);
  return entry;
}

// Takes back one load of a listed module: the entry is dropped with its last
// load, and the host's load is given back.
void UndoLoad(void* handle) {
  {
    ModuleTable& table = Modules();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = std::find_if(table.modules.begin(), table.modules.end(),
                           [&](const LoadedModule& m) { return m.handle == handle; });
    if (it != table.modules.end()) {
      if (--it->loads == 0) {
        table.modules.erase(it);
      } else {
        it->started = false;
      }
    }
  }
  dlclose(handle);
}

// Runs the entry point's attach for a module whose first load that is not
// only as data this is; false when the start failed (the module is then
// told it leaves and unloaded, this load undone).
bool StartModule(void* handle, const std::string& hostPath) {
  const auto module = static_cast<HMODULE>(handle);
  const ModuleEntryPoint entry = EntryPointOf(handle, hostPath);
  if (!entry || entry(module, DLL_PROCESS_ATTACH, nullptr)) return true;
  // As on Windows, a module whose start failed is told it is leaving.
  entry(module, DLL_PROCESS_DETACH, nullptr);
  return false;
}

HMODULE SystemHandle(const SystemModule* module) {
  return reinterpret_cast<HMODULE>(const_cast<SystemModule*>(module));
}

// The Windows path of a system module, in the system folder.
std::u16string SystemModulePath(const SystemModule* module) {
  char16_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return std::u16string(folder, length < MAX_PATH ? length : 0) + u"\\" + module->fileName;
}

HMODULE Load(LPCWSTR fileName, DWORD flags, const void* caller) {
  std::string hostPath;
  if (!fileName || !*fileName) {
    Fail(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (const SystemModule* system = FindSystemModule(fileName)) return SystemHandle(system);
  if (!FindModuleFile(fileName, caller, &hostPath)) return nullptr;
  std::lock_guard<std::recursive_mutex> loaderLock(LoaderLock());
  void* handle = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    Fail(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // A module loaded only as data (or without its references) is not started.
  const bool start = (flags & (LOAD_LIBRARY_AS_DATAFILE | DONT_RESOLVE_DLL_REFERENCES)) == 0;
  bool firstStart = false;
  {
    ModuleTable& table = Modules();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = std::find_if(table.modules.begin(), table.modules.end(),
                           [&](const LoadedModule& m) { return m.handle == handle; });
    if (it == table.modules.end()) {
      // Listed before its entry point runs, so that the module can name
      // itself (GetModuleFileName) while it starts.
      table.modules.push_back({handle, hostPath, 1, start});
      firstStart = start;
    } else {
      ++it->loads;
      firstStart = start && !it->started;
      if (firstStart) it->started = true;
    }
  }
  if (firstStart && !StartModule(handle, hostPath)) {
    UndoLoad(handle);
    Fail(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return static_cast<HMODULE>(handle);
}

// Whether `module` is the program or loaded through LoadLibrary, with its path.
bool KnownModule(HMODULE module, std::string* hostPath) {
  if (!module || module == ProgramHandle()) {
    if (hostPath) *hostPath = ProgramPath();
    return true;
  }
  if (const SystemModule* system = SystemModuleOf(module)) {
    if (hostPath && !HostPathFromWindows(SystemModulePath(system), hostPath)) hostPath->clear();
    return true;
  }
  ModuleTable& table = Modules();
  std::lock_guard<std::mutex> lock(table.mutex);
  for (const LoadedModule& loaded : table.modules) {
    if (loaded.handle != module) continue;
    if (hostPath) *hostPath = loaded.hostPath;
    return true;
  }
  return false;
}

HMODULE FindLoaded(LPCWSTR moduleName) {
  if (!moduleName) return static_cast<HMODULE>(ProgramHandle());
  if (const SystemModule* system = FindSystemModule(moduleName)) return SystemHandle(system);
  const std::u16string name = HostModuleName(moduleName);
  std::string wanted;
  if (HasFolder(name) && HostPathFromWindows(name, &wanted)) wanted = Canonical(wanted);
  const std::u16string_view baseName = std::u16string_view(name).substr(name.find_last_of(u"\\/:") + 1);
  ModuleTable& table = Modules();
  std::lock_guard<std::mutex> lock(table.mutex);
  for (const LoadedModule& loaded : table.modules) {
    const bool same = HasFolder(name)
                          ? loaded.hostPath == wanted
                          : CompareNoCase(Utf16FromUtf8(loaded.hostPath.substr(loaded.hostPath.find_last_of('/') + 1)),
                                          baseName) == 0;
    if (same) return static_cast<HMODULE>(loaded.handle);
  }
  Fail(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// The Windows name of a module, cut to fit as GetModuleFileName does.
template <class Char>
DWORD CopyModuleName(const std::basic_string<Char>& name, Char* buffer, DWORD size) {
  if (!buffer || size == 0) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (name.size() < size) {
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    return static_cast<DWORD>(name.size());
  }
  std::copy(name.begin(), name.begin() + (size - 1), buffer);
  buffer[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

}  // namespace

// The name of the export with `ordinal` from the module's ordinal table; null
// without a table or an entry. Ordinal 0 is never an export.
const char* OrdinalExportName(void* handle, WORD ordinal) {
  if (ordinal == 0) return nullptr;
  const auto* table = static_cast<const VqxOrdinalExport*>(dlsym(handle, VQX_ORDINAL_TABLE_SYMBOL));
  for (int i = 0; table && i < kMaxOrdinalExports && table[i].ordinal != 0; ++i) {
    if (table[i].ordinal == ordinal) return table[i].name;
  }
  return nullptr;
}

bool ModuleHostPath(HMODULE module, std::string* hostPath) {
  return KnownModule(module, hostPath) || Fail(ERROR_INVALID_HANDLE);
}

}  // namespace platform

namespace platform {

HMODULE LoadModuleW(LPCWSTR fileName, HANDLE file, DWORD flags, const void* addressInCaller) {
  if (file) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Load(fileName, flags, addressInCaller);
}

HMODULE LoadModuleA(LPCSTR fileName, HANDLE file, DWORD flags, const void* addressInCaller) {
  return LoadModuleW(WideFromAnsi(fileName).get(), file, flags, addressInCaller);
}

}  // namespace platform

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (!platform::KnownModule(module, nullptr)) {
    platform::Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!procName) {
    platform::Fail(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (const platform::SystemModule* system = platform::SystemModuleOf(module)) {
    // The platform's own modules export by name only.
    FARPROC procedure =
        reinterpret_cast<uintptr_t>(procName) <= 0xFFFF ? nullptr : platform::SystemModuleExport(system, procName);
    if (!procedure) platform::Fail(ERROR_PROC_NOT_FOUND);
    return procedure;
  }
  void* handle = module ? static_cast<void*>(module) : platform::ProgramHandle();
  // An ordinal is a name pointer whose high bits are zero.
  if (reinterpret_cast<uintptr_t>(procName) <= 0xFFFF) {
    procName = platform::OrdinalExportName(handle, static_cast<WORD>(reinterpret_cast<uintptr_t>(procName)));
    if (!procName) {
      platform::Fail(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
  }
  void* symbol = dlsym(handle, procName);
  if (!symbol) {
    platform::Fail(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // dlsym gives an object pointer; a function pointer is the same address.
  FARPROC procedure;
  static_assert(sizeof procedure == sizeof symbol);
  std::memcpy(&procedure, &symbol, sizeof procedure);
  return procedure;
}

BOOL FreeLibrary(HMODULE module) {
  if (!module || module == platform::ProgramHandle() || platform::SystemModuleOf(module)) return TRUE;
  std::lock_guard<std::recursive_mutex> loaderLock(platform::LoaderLock());
  platform::ModuleTable& table = platform::Modules();
  std::string hostPath;
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = std::find_if(table.modules.begin(), table.modules.end(),
                           [&](const platform::LoadedModule& m) { return m.handle == module; });
    if (it == table.modules.end()) return platform::Fail(ERROR_INVALID_HANDLE);
    if (it->loads > 1 || !it->started) {
      if (--it->loads == 0) table.modules.erase(it);
      dlclose(module);
      return TRUE;
    }
    hostPath = it->hostPath;
  }
  // Outside the table's lock: the entry point and the module's destructors
  // may load and free other modules. The module is still listed while its
  // entry point runs, as while it started.
  if (const ModuleEntryPoint entry = platform::EntryPointOf(module, hostPath)) {
    entry(module, DLL_PROCESS_DETACH, nullptr);
  }
  platform::UndoLoad(module);
  return TRUE;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) { return platform::FindLoaded(moduleName); }

HMODULE GetModuleHandleA(LPCSTR moduleName) { return platform::FindLoaded(platform::WideFromAnsi(moduleName).get()); }

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  if (const platform::SystemModule* system = platform::SystemModuleOf(module))
    return platform::CopyModuleName(platform::SystemModulePath(system), fileName, size);
  std::string hostPath;
  if (!platform::ModuleHostPath(module, &hostPath)) return 0;
  return platform::CopyModuleName(platform::WindowsPathFromHost(hostPath), fileName, size);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  if (const platform::SystemModule* system = platform::SystemModuleOf(module))
    return platform::CopyModuleName(platform::AnsiFromUtf16(platform::SystemModulePath(system)), fileName, size);
  std::string hostPath;
  if (!platform::ModuleHostPath(module, &hostPath)) return 0;
  return platform::CopyModuleName(platform::AnsiFromUtf16(platform::WindowsPathFromHost(hostPath)), fileName, size);
}
