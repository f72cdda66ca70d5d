// Modules: LoadLibrary, GetProcAddress, FreeLibrary, GetModuleHandle and
// GetModuleFileName, over the host's dynamic loader (dlopen, RTLD_NOW |
// RTLD_LOCAL).
//
// Names. "x.dll" (in any case) is loaded as "x.so", and a name without an
// extension gets ".so" where Windows would add ".dll"; other extensions are
// kept. A bare name is looked for, case-insensitively, first in the folder of
// the module that calls LoadLibrary, then in the folder of the program; no
// other folder is searched. A name with a folder is a Windows path (see
// paths.h): modules live outside the machine root, in the build's bin folder,
// and are reached through drive Z:, which is also how GetModuleFileName names
// them, so that a module's own path, with its file name changed, can be
// handed back to LoadLibrary.
//
// An HMODULE is the loader's handle of the module: loading a module twice
// gives the same HMODULE, and it stays loaded until FreeLibrary has been
// called as often. The flags of LoadLibraryEx are accepted and ignored; a
// module loaded with LOAD_LIBRARY_AS_DATAFILE is loaded fully, so it serves
// resources like any other. GetModuleHandle knows the program and the modules
// loaded through LoadLibrary.
//
// Ordinals. The host's loader knows exports by name only, so a module that
// exports by number carries a table that maps each ordinal to the name of
// its export: the exported symbol "VqxOrdinals", an array of
// VqxOrdinalExport ended by an entry with ordinal 0. GetProcAddress with an
// ordinal (a name pointer whose high bits are zero) looks the number up
// there and then finds the export by that name.
//
// Failure: ERROR_MOD_NOT_FOUND when no file is found or the loader refuses it
// (a missing dependency, not a shared object), ERROR_PROC_NOT_FOUND for a
// missing export (an ordinal is missing without the table, or when the table
// does not list it among its first kMaxOrdinalExports entries),
// ERROR_INVALID_HANDLE for an HMODULE that is not loaded. Thread-safe.
#pragma once

#include <string>

#include "platform/base/types.h"

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

// Windows declares it returning INT_PTR; here it is the one function type
// that converts to any other without a -Wcast-function-type warning, since
// every caller casts it to the export's real type.
typedef void (*FARPROC)();

struct VqxOrdinalExport {
  WORD ordinal;      // 1..65535; 0 ends the table
  const char* name;  // the export's name
};
#define VQX_ORDINAL_TABLE_SYMBOL "VqxOrdinals"
constexpr int kMaxOrdinalExports = 4096;

namespace platform {

// What LoadLibrary(Ex) calls: `addressInCaller` is any address inside the
// module that asks, whose folder is searched first for a bare name. `file` is
// reserved and must be null.
[[nodiscard]] HMODULE LoadModuleA(LPCSTR fileName, HANDLE file, DWORD flags, const void* addressInCaller);
[[nodiscard]] HMODULE LoadModuleW(LPCWSTR fileName, HANDLE file, DWORD flags, const void* addressInCaller);

}  // namespace platform

// These are compiled into each module that calls them, so that each passes an
// address of its own: the return address seen inside the platform library
// would name the wrong module when the call is a tail call.
[[nodiscard]] static inline HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags) {
  static const char here = 0;
  return platform::LoadModuleA(fileName, file, flags, &here);
}
[[nodiscard]] static inline HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags) {
  static const char here = 0;
  return platform::LoadModuleW(fileName, file, flags, &here);
}
[[nodiscard]] static inline HMODULE LoadLibraryA(LPCSTR fileName) { return LoadLibraryExA(fileName, nullptr, 0); }
[[nodiscard]] static inline HMODULE LoadLibraryW(LPCWSTR fileName) { return LoadLibraryExW(fileName, nullptr, 0); }

// A null module is the program (whose symbols are found only when it exports
// them).
[[nodiscard]] FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
// Null is the program. Does not add a load.
[[nodiscard]] HMODULE GetModuleHandleA(LPCSTR moduleName);
[[nodiscard]] HMODULE GetModuleHandleW(LPCWSTR moduleName);
// The Windows path of the module (null: the program). A name that does not
// fit is cut to size - 1 characters and terminated; the return value is then
// `size`, with ERROR_INSUFFICIENT_BUFFER. Otherwise it is the length copied.
[[nodiscard]] DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
[[nodiscard]] DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

[[nodiscard]] static inline HMODULE LoadLibrary(LPCSTR n) { return LoadLibraryA(n); }
[[nodiscard]] static inline HMODULE LoadLibrary(LPCWSTR n) { return LoadLibraryW(n); }
[[nodiscard]] static inline HMODULE LoadLibraryEx(LPCSTR n, HANDLE h, DWORD f) { return LoadLibraryExA(n, h, f); }
[[nodiscard]] static inline HMODULE LoadLibraryEx(LPCWSTR n, HANDLE h, DWORD f) { return LoadLibraryExW(n, h, f); }
// By the build's TCHAR, so that the common GetModuleHandle(NULL) is not
// ambiguous.
#ifdef UNICODE
[[nodiscard]] inline HMODULE GetModuleHandle(LPCWSTR n) { return GetModuleHandleW(n); }
#else
[[nodiscard]] inline HMODULE GetModuleHandle(LPCSTR n) { return GetModuleHandleA(n); }
#endif
[[nodiscard]] inline DWORD GetModuleFileName(HMODULE m, LPSTR f, DWORD s) { return GetModuleFileNameA(m, f, s); }
[[nodiscard]] inline DWORD GetModuleFileName(HMODULE m, LPWSTR f, DWORD s) { return GetModuleFileNameW(m, f, s); }

namespace platform {

// The host path of a loaded module (null: the program), for the platform's
// own readers of module files; false with ERROR_INVALID_HANDLE.
[[nodiscard]] bool ModuleHostPath(HMODULE module, std::string* hostPath);

}  // namespace platform
