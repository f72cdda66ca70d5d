// The resource library: loading, the version rule, freeing.
#include "support/startup/ResourceLibrary.h"

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/kernel/module.h"
#include "platform/mfc/module_state.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/PathText.h"
#include "support/protocol/DispatcherObjectNames.h"
#include "support/system/ErrorReporter.h"
#include "support/system/OwnedHandles.h"
#include "support/system/VersionInfo.h"
#include "support/system/files/DriverPaths.h"

namespace {

// The library LoadResourceLibrary loaded; null when none or when the module
// serves its own resources.
HINSTANCE loadedLibrary = nullptr;

// Replaces the module's file name by the library's. Since the path is complete, the loader does
// not search other folders for the file.
HINSTANCE LoadFromModuleFolder(HINSTANCE moduleInstance) {
  TCHAR path[MAX_PATH];
  if (!GetModuleFilePath(moduleInstance, path, MAX_PATH)) return nullptr;
  *GetFileNamePart(path) = 0;
  if (!*JoinPath(path, ProductInfo.ResourceLibraryName, path)) return nullptr;
  return LoadLibrary(path);
}

HINSTANCE LoadFromDriverFolder() {
  TCHAR path[MAX_PATH];
  if (!GetDriverPath(ProductInfo.ResourceLibraryName, path)) return nullptr;
  return LoadLibrary(path);
}

// The major number goes in the high word, so 3 and 20 give 0x00030014. Both start at 0, the result
// when no version is stored.
DWORD ProductVersionOf(HMODULE module) {
  WORD major = 0, minor = 0;
  GetModuleVersionInfo(module, nullptr, nullptr, &major, &minor);
  return static_cast<DWORD>(major) << 16 | minor;
}

// The NT driver-interface library may meet a library of the next version
// while an installation replaces the files.
bool MismatchTolerated(HINSTANCE moduleInstance) {
  // The loader's own name lookup, which knows how this machine names module
  // files.
  return moduleInstance && GetModuleHandle(kNtFileNames.ConfigFile) == moduleInstance &&
         FindWindow(DispatcherObjectNames.SetupProgressWndClass, nullptr) != nullptr;
}

// The minor number is padded to two digits: 0x00030005 is shown as 3.05. If the path lookup fails,
// the file name is left blank.
void ShowMismatch(HINSTANCE moduleInstance, DWORD module, DWORD library) {
  TCHAR path[MAX_PATH];
  if (!GetModuleFilePath(moduleInstance, path, MAX_PATH)) path[0] = 0;
  ShowInfoFmt(TEXT("Resource mismatch in file %s: expected %d.%02d, got %d.%02d.\n\nPlease restart your computer.  If ")
                  TEXT("this problem persists, you should reinstall %s."),
              GetFileNamePart(path), HIWORD(module), LOWORD(module), HIWORD(library), LOWORD(library),
              ProductInfo.AppTitle);
}

}  // namespace

// The name is a literal and lives as long as the module. Setting it again after a failed load lets
// LoadResourceLibrary make another attempt.
LPCTSTR SetResourceLibraryName() {
  MutableProductInfo().ResourceLibraryName = TEXT("vqxr132.dll");
  return ProductInfo.ResourceLibraryName;
}

bool ResourceVersionsMatch(DWORD module, DWORD library) {
  if (HIWORD(module) == 0 || LOWORD(library) == 0) return true;
  return module == library;
}

HINSTANCE LoadResourceLibrary(HINSTANCE moduleInstance) {
  ProductInfoRecord& info = MutableProductInfo();
  // A repeated call returns what is already in use, which can also be the module itself, and loads
  // nothing twice.
  if (info.ResourceInstance) return info.ResourceInstance;
  if (!info.ResourceLibraryName || !*info.ResourceLibraryName) return nullptr;
  // The module's own folder comes first, so that a module prefers the library installed beside it;
  // the driver folder is the fallback.
  OwnedLibrary library(LoadFromModuleFolder(moduleInstance));
  if (!library) library.reset(LoadFromDriverFolder());
  if (!library) {
    ShowMessageFmt(TEXT("Cannot load resource DLL %s."), info.ResourceLibraryName);
    // Clearing the name makes later calls return null at the check above, so the box appears once.
    info.ResourceLibraryName = nullptr;
    return nullptr;
  }
  const DWORD moduleVersion = ProductVersionOf(moduleInstance);
  const DWORD libraryVersion = ProductVersionOf(library.get());
  if (!ResourceVersionsMatch(moduleVersion, libraryVersion) && !MismatchTolerated(moduleInstance)) {
    ShowMismatch(moduleInstance, moduleVersion, libraryVersion);
    // The owner unloads the library on return, and neither `loadedLibrary` nor ResourceInstance
    // has been set.
    return nullptr;
  }
  // Kept until FreeResourceLibrary.
  loadedLibrary = library.release();
  // MFC now looks for its dialogs and strings in the library; code that uses ProductInfo gets the
  // same handle.
  AfxSetResourceHandle(loadedLibrary);
  info.ResourceInstance = loadedLibrary;
  return loadedLibrary;
}

// When the module serves its own resources, `loadedLibrary` is null and nothing is released.
void FreeResourceLibrary() {
  ProductInfoRecord& info = MutableProductInfo();
  if (!info.ResourceLibraryName || !*info.ResourceLibraryName || !loadedLibrary) return;
  // MFC's handle is reset only if it still names this library, and before the unload, so that it
  // never refers to an unloaded module.
  if (AfxGetResourceHandle() == loadedLibrary) AfxSetResourceHandle(nullptr);
  FreeLibrary(loadedLibrary);
  if (info.ResourceInstance == loadedLibrary) info.ResourceInstance = nullptr;
  // Makes a second call harmless and allows a new load.
  loadedLibrary = nullptr;
}
