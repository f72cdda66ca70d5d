// The viewer library's application object, its codecs and its entry point.
#include "viewer/vqxui1a/CViewerApp.h"

#include <cstring>

#include "codec/CodecRegistry.h"
#include "codec/GzipCodec.h"
#include "codec/RawDeflateCodec.h"
#include "codec/ZlibCodec.h"
#include "pdf/writer/AtmClient.h"
#include "pdf/writer/CPdfFile.h"
#include "platform/base/error.h"
#include "platform/kernel/module.h"
#include "platform/kernel/threads.h"
#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/PathText.h"
#include "support/base/text/TextUtilities.h"
#include "support/startup/ProductStartup.h"
#include "support/startup/ResourceLibrary.h"
#include "support/system/ErrorReporter.h"
#include "support/system/settings/CMachineSettingsKey.h"
#include "viewer/ReaderTable.h"

// This module's application object fills the codec registry: the registry
// does not fill itself here (codec/CodecRegistry.cpp).
extern "C" const int vqxModuleFillsCodecRegistry = 1;

namespace {

constexpr char kCallbackDllValue[] = "CallbackDll";
constexpr char kProgressWindowClass[] = "Za2Doz_ProgressWndClass";

// Built while the library loads, before InitInstance registers them.
GzipCodec gzipCodec;
RawDeflateCodec rawDeflateCodec;
ZlibCodec zlibCodec;

CViewerApp theApp;
// The application's use of the reader library (HoldReaderLibrary).
bool holdsReaderLibrary = false;

// The full path, in the folder of `module`, of the library that `name`
// names: a bare file name, or a full path into that folder; false for any
// other name.
bool PathInModuleFolder(LPCSTR name, HMODULE module, LPSTR path) {
  char own[MAX_PATH];
  if (GetModuleFilePath(module, own, MAX_PATH) == 0) return false;
  const LPSTR ownName = GetFileNamePart(own);
  const auto folderLength = static_cast<int>(ownName - own);
  if (std::strpbrk(name, "\\/:") == nullptr) {
    if (name[0] == '.' || folderLength + std::strlen(name) >= MAX_PATH) return false;
    std::strcpy(ownName, name);
    std::strcpy(path, own);
    return true;
  }
  char full[MAX_PATH];
  if (GetFullPath(name, full, MAX_PATH) == 0) return false;
  const LPSTR fullName = GetFileNamePart(full);
  if (fullName - full != folderLength || !EqualNoCase(own, full, folderLength) || fullName[0] == '\0') return false;
  std::strcpy(path, full);
  return true;
}

}  // namespace

void HoldReaderLibrary() {
  if (!holdsReaderLibrary && GetReaderTable()) holdsReaderLibrary = AcquireReaderLibrary() > 0;
}

BOOL CViewerApp::InitInstance() {
  // Without its product record and resources the library must not start.
  if (!InitProductInfo(m_hInstance)) return FALSE;
  // Three codecs always fit the empty registry; a failure would have been
  // reported, and the records of that codec are then refused.
  (void)TheCodecRegistry.AddCodec(&gzipCodec);
  (void)TheCodecRegistry.AddCodec(&rawDeflateCodec);
  (void)TheCodecRegistry.AddCodec(&zlibCodec);
  // The writer asks Type Manager about fonts only where it is bound.
  CPdfFile::AtmAvailable = InitATMClient();
  LoadCallbackLibrary();
  return TRUE;
}

void CViewerApp::LoadCallbackLibrary() {
  CMachineSettingsKey machine(0);
  char name[MAX_PATH] = "";
  if (machine.GetStringInto(kCallbackDllValue, name, MAX_PATH, false) <= 0 || name[0] == '\0') return;
  // By its full path: a bare name would be searched for, in folders other
  // than the viewer's own among them.
  char path[MAX_PATH];
  if (!PathInModuleFolder(name, m_hInstance, path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    ShowMessageById(kStrLibraryLoadFailed, {name, GetLastErrorText()});
    return;
  }
  // A failure is reported by the load; the viewer works without it.
  (void)CallbackLibrary().Load(path, false);
}

int CViewerApp::ExitInstance() {
  if (holdsReaderLibrary) ReleaseReaderLibrary();
  holdsReaderLibrary = false;
  if (CPdfFile::AtmAvailable) (void)FreeATMClient();
  CPdfFile::AtmAvailable = 0;
  (void)UnregisterClassA(kProgressWindowClass, ProductInfo.ResourceInstance);
  FreeResourceLibrary();
  // Freed with the viewer even where the module stays mapped after its
  // last free.
  CallbackLibrary().Free();
  return CWinApp::ExitInstance();
}

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return AfxDllMain(theApp, instance, reason);
}
