// The resource library: the module that holds every dialog, menu, icon and
// string of the product (ProductInfo.ResourceLibraryName, "vqxr132.dll").
//
// A module loads it once at start-up (InitProductInfo) from its own folder
// or the printer-driver folder and keeps it until its exit path frees it.
// The library's product version must match the module's: a mismatch shows
// the resource mismatch box and the library is not used. Boxes are built
// from texts of the code, since the library's strings are what is missing.
// The module's loading thread only.
#pragma once

#include "platform/base/types.h"

// Sets ProductInfo.ResourceLibraryName to "vqxr132.dll" and returns it.
LPCTSTR SetResourceLibraryName();

// Loads the resource library for the module `moduleInstance` and makes it
// ProductInfo.ResourceInstance and the class library's resource handle.
// Returns the library, or ResourceInstance at once when that is already
// set. Null when there is no name, when the library is in neither folder
// ("Cannot load resource DLL %s.", and the name becomes null), or when its
// version does not match the module's (the mismatch box). A mismatch is
// tolerated for the NT driver-interface library "vqxint1.dll" while an
// installation runs (a window of the set-up progress window class exists).
[[nodiscard]] HINSTANCE LoadResourceLibrary(HINSTANCE moduleInstance);

// Frees the library LoadResourceLibrary loaded and clears
// ResourceInstance; a module that fell back on its own resources keeps
// them.
void FreeResourceLibrary();

// Whether a library of product version `library` may serve a module of
// product version `module` (each major << 16 | minor): versions are
// compared only when the module's major and the library's minor are not 0.
[[nodiscard]] bool ResourceVersionsMatch(DWORD module, DWORD library);
