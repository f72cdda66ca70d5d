// The processes of the machine, from /proc: EnumProcesses,
// EnumProcessModules and GetModuleFileNameEx (psapi), and the process
// snapshot of CreateToolhelp32Snapshot with Process32First and
// Process32Next.
//
// Every process of the host is listed, as Windows lists every process of
// the system. A process's program is its executable's Windows path (drive Z:
// for files outside the machine root, paths.h); a process whose executable
// cannot be read (another user's, a kernel thread) is named by its command
// name. EnumProcessModules gives one module per process, its program:
// modules of another process cannot be listed here. The snapshot's
// szExeFile is the program's file name on the NT family and its full path on
// Windows 9x, as those give them.
//
// Thread-safe. Failure returns FALSE or 0 with the last error set.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/kernel/handles.h"

#define TH32CS_SNAPHEAPLIST 0x00000001
#define TH32CS_SNAPPROCESS 0x00000002
#define TH32CS_SNAPTHREAD 0x00000004
#define TH32CS_SNAPMODULE 0x00000008

#ifndef ERROR_BAD_LENGTH
#define ERROR_BAD_LENGTH 24L
#endif

struct PROCESSENTRY32 {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  ULONG_PTR th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  CHAR szExeFile[MAX_PATH];
};
struct PROCESSENTRY32W {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  ULONG_PTR th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  WCHAR szExeFile[MAX_PATH];
};
typedef PROCESSENTRY32* LPPROCESSENTRY32;
typedef PROCESSENTRY32W* LPPROCESSENTRY32W;

// The ids of the running processes, as many as `size` bytes hold; *returned
// gets the bytes written (a full buffer may mean that more were left out).
BOOL EnumProcesses(DWORD* processIds, DWORD size, DWORD* returned);
// The module handles of `process` (its program only, see above); *needed
// gets the bytes all of them need.
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD size, LPDWORD needed);
// The Windows path of a module of `process` (null or what
// EnumProcessModules gave: its program). Cut to the buffer as
// GetModuleFileName does; the length copied, 0 on failure.
DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, LPSTR fileName, DWORD size);
DWORD GetModuleFileNameExW(HANDLE process, HMODULE module, LPWSTR fileName, DWORD size);
inline DWORD GetModuleFileNameEx(HANDLE p, HMODULE m, LPSTR f, DWORD s) { return GetModuleFileNameExA(p, m, f, s); }
inline DWORD GetModuleFileNameEx(HANDLE p, HMODULE m, LPWSTR f, DWORD s) { return GetModuleFileNameExW(p, m, f, s); }

// Only TH32CS_SNAPPROCESS (ERROR_NOT_SUPPORTED for the other kinds); the
// process id is ignored. Returns INVALID_HANDLE_VALUE on failure; the handle
// is closed with CloseHandle.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// dwSize must hold at least the structure's size (ERROR_BAD_LENGTH); the end
// of the list is ERROR_NO_MORE_FILES.
BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry);
BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry);
BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry);
BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry);

namespace platform {

// What the platform's own process lists read of a process.
struct ProcessFacts {
  DWORD id = 0, parent = 0, threads = 0;
  std::u16string program;  // Windows path, or the command name
  unsigned ownerUid = 0;   // the host user owning it (-1 when unknown)
};

// Every process of the host, by id, with what can be read of it.
std::vector<ProcessFacts> RunningProcesses();

// The host user that owns process `id`; false when there is no such
// process.
bool ProcessOwnerUid(DWORD id, unsigned* uid);

// When process `id` started, in the host's clock ticks since boot: with the
// id, it names one process for good (an id is used again once its process
// is gone). False when there is no such process.
bool ProcessStartTime(DWORD id, ULONGLONG* start);

}  // namespace platform
