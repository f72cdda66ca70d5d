// Owners (Owned.h) of kernel handles, global memory blocks and loaded
// libraries:
//
//   OwnedHandle      a kernel object's handle (event, mutex, thread,
//                    process, token, file mapping, transaction, pipe from
//                    OpenPipe) that is null when there is none; CloseHandle.
//   OwnedFileHandle  a handle from CreateFile, CreateNamedPipe or
//                    CreateToolhelp32Snapshot, which give
//                    INVALID_HANDLE_VALUE on failure; CloseHandle.
//   OwnedGlobal      a block from GlobalAlloc or GlobalReAlloc (or
//                    LocalAlloc); GlobalFree. A lock taken on the block is
//                    not undone: unlock before the owner lets go.
//   OwnedLibrary     one load of a module (LoadLibrary); FreeLibrary.
//   OwnedKey         an open registry key (RegOpenKeyEx, RegCreateKeyEx);
//                    RegCloseKey. Predefined roots (HKEY_CURRENT_USER...)
//                    are not owned.
//   OwnedService     a service or service manager handle (OpenSCManager,
//                    OpenService); CloseServiceHandle.
//   OwnedSid         a SID from AllocateAndInitializeSid; FreeSid.
//
// Pseudo handles (GetCurrentProcess, GetCurrentThread) are not owned: they
// need no closing.
#pragma once

#include "platform/base/types.h"
#include "platform/services/accounts.h"
#include "platform/services/service_control.h"
#include "support/base/Owned.h"

struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle None() { return nullptr; }
  static void Release(Handle handle);
};
using OwnedHandle = Owned<KernelHandleTraits>;

struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle None() { return INVALID_HANDLE_VALUE; }
  static void Release(Handle handle);
};
using OwnedFileHandle = Owned<FileHandleTraits>;

struct GlobalMemoryTraits {
  using Handle = HGLOBAL;
  static Handle None() { return nullptr; }
  static void Release(Handle handle);
};
using OwnedGlobal = Owned<GlobalMemoryTraits>;

struct LibraryTraits {
  using Handle = HMODULE;
  static Handle None() { return nullptr; }
  static void Release(Handle handle);
};
using OwnedLibrary = Owned<LibraryTraits>;

struct RegistryKeyTraits {
  using Handle = HKEY;
  static Handle None() { return nullptr; }
  static void Release(Handle handle);
};
using OwnedKey = Owned<RegistryKeyTraits>;

struct ServiceHandleTraits {
  using Handle = SC_HANDLE;
  static Handle None() { return nullptr; }
  static void Release(Handle handle);
};
using OwnedService = Owned<ServiceHandleTraits>;

struct SidTraits {
  using Handle = PSID;
  static Handle None() { return nullptr; }
  static void Release(Handle handle);
};
using OwnedSid = Owned<SidTraits>;
