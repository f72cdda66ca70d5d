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

#include "platform/base/memory.h"
#include "platform/base/types.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/registry/registry.h"
#include "platform/services/accounts.h"
#include "platform/services/security_descriptor.h"
#include "platform/services/service_control.h"
#include "support/base/Owned.h"

inline HANDLE InvalidHandleValue() { return INVALID_HANDLE_VALUE; }

using OwnedHandle = Owned<ReleasedBy<HANDLE, CloseHandle>>;
using OwnedFileHandle = Owned<ReleasedBy<HANDLE, CloseHandle, InvalidHandleValue>>;
using OwnedGlobal = Owned<ReleasedBy<HGLOBAL, GlobalFree>>;
using OwnedLibrary = Owned<ReleasedBy<HMODULE, FreeLibrary>>;
using OwnedKey = Owned<ReleasedBy<HKEY, RegCloseKey>>;
using OwnedService = Owned<ReleasedBy<SC_HANDLE, CloseServiceHandle>>;
using OwnedSid = Owned<ReleasedBy<PSID, FreeSid>>;
