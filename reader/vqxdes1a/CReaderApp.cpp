// The reader library's application object, its codecs and its entry point.
#include "reader/vqxdes1a/CReaderApp.h"

#include "codec/CodecRegistry.h"
#include "codec/GzipCodec.h"
#include "codec/RawDeflateCodec.h"
#include "platform/kernel/module.h"
#include "platform/kernel/threads.h"

// This module's application object fills the codec registry: the registry
// does not fill itself here (codec/CodecRegistry.cpp).
extern "C" const int vqxModuleFillsCodecRegistry = 1;

namespace {

// Built while the library loads, before InitInstance registers them.
GzipCodec gzipCodec;
RawDeflateCodec rawDeflateCodec;

CReaderApp theApp;

}  // namespace

BOOL CReaderApp::InitInstance() {
  // Two codecs always fit the empty registry; a failure would have been
  // reported, and the reader then refuses the records of that codec.
  (void)TheCodecRegistry.AddCodec(&gzipCodec);
  (void)TheCodecRegistry.AddCodec(&rawDeflateCodec);
  return TRUE;
}

int CReaderApp::ExitInstance() { return CWinApp::ExitInstance(); }

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return AfxDllMain(theApp, instance, reason);
}
