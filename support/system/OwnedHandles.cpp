// The releases of the owners of kernel handles, global memory and libraries.
#include "support/system/OwnedHandles.h"

#include "platform/base/memory.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"

void KernelHandleTraits::Release(Handle handle) { (void)CloseHandle(handle); }

void FileHandleTraits::Release(Handle handle) { (void)CloseHandle(handle); }

void GlobalMemoryTraits::Release(Handle handle) { (void)GlobalFree(handle); }

void LibraryTraits::Release(Handle handle) { (void)FreeLibrary(handle); }
