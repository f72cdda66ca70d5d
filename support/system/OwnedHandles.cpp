// The releases of the owners of kernel handles, global memory, libraries,
// registry keys, service handles and SIDs.
#include "support/system/OwnedHandles.h"

#include "platform/base/memory.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/registry/registry.h"
#include "platform/services/security_descriptor.h"

void KernelHandleTraits::Release(Handle handle) { (void)CloseHandle(handle); }

void FileHandleTraits::Release(Handle handle) { (void)CloseHandle(handle); }

void GlobalMemoryTraits::Release(Handle handle) { (void)GlobalFree(handle); }

void LibraryTraits::Release(Handle handle) { (void)FreeLibrary(handle); }

void RegistryKeyTraits::Release(Handle handle) { (void)RegCloseKey(handle); }

void ServiceHandleTraits::Release(Handle handle) { (void)CloseServiceHandle(handle); }

void SidTraits::Release(Handle handle) { (void)FreeSid(handle); }
