// The viewer library's application object, its codecs and its entry point.
#include "viewer/vqxui1a/CViewerApp.h"

#include <cstring>

#include "codec/CodecRegistry.h"
#include "codec/GzipCodec.h"
#include "codec/RawDeflateCodec.h"
#include "codec/ZlibCodec.h"
#include "pdf/AtmClient.h"
#include "pdf/CPdfFile.h"
#include "platform/base/error.h"
#include "platform/kernel/module.h"
#include "platform/kernel/threads.h"
#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/ErrorReporter.h"
#include "support/ProductInfo.h"
#include "support/ProductStartup.h"
#include "support/ResourceLibrary.h"
#include "support/files/PathText.h"
#include "support/settings/CMachineSettingsKey.h"
#include "support/text/TextUtilities.h"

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
CDll callbackLibrary;

CViewerApp theApp;

// Whether `name` is a bare file name, or a full path whose folder is the
// folder of `module`.
bool IsInModuleFolder(LPCSTR name, HMODULE module) {
  if (std::strpbrk(name, "\\/:") == nullptr) return name[0] != '.';
  char own[MAX_PATH];
  char full[MAX_PATH];
  if (GetModuleFilePath(module, own, MAX_PATH) == 0 || GetFullPath(name, full, MAX_PATH) == 0) return false;
  const LPSTR ownName = GetFileNamePart(own);
  const LPSTR fullName = GetFileNamePart(full);
  const auto folderLength = static_cast<int>(ownName - own);
  return fullName - full == folderLength && EqualNoCase(own, full, folderLength) && fullName[0] != '\0';
}

}  // namespace

CDll& CallbackLibrary() { return callbackLibrary; }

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
  if (!IsInModuleFolder(name, m_hInstance)) {
    SetLastError(ERROR_ACCESS_DENIED);
    ShowMessageById(kStrLibraryLoadFailed, {name, GetLastErrorText()});
    return;
  }
  // A failure is reported by the load; the viewer works without it.
  (void)callbackLibrary.Load(name, false);
}

int CViewerApp::ExitInstance() {
  if (CPdfFile::AtmAvailable) (void)FreeATMClient();
  CPdfFile::AtmAvailable = 0;
  (void)UnregisterClassA(kProgressWindowClass, ProductInfo.ResourceInstance);
  FreeResourceLibrary();
  // Freed with the viewer even where the module stays mapped after its
  // last free.
  callbackLibrary.Free();
  return CWinApp::ExitInstance();
}

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return AfxDllMain(theApp, instance, reason);
}
