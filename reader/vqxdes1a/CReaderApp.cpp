// The reader library's application object, its codecs and its entry point.
#include "reader/vqxdes1a/CReaderApp.h"

#include <array>

#include "codec/CodecRegistry.h"
#include "codec/GzipCodec.h"
#include "codec/RawDeflateCodec.h"
#include "platform/kernel/module.h"
#include "platform/kernel/threads.h"
#include "reader/vqxdes1a/VqReader.h"
#include "support/startup/ProductStartup.h"
#include "support/startup/ResourceLibrary.h"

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
  // Without its product record and resources the library must not start.
  if (!InitProductInfo(m_hInstance)) return FALSE;
  // Two codecs always fit the empty registry; a failure would have been
  // reported, and the reader then refuses the records of that codec.
  (void)TheCodecRegistry.AddCodec(&gzipCodec);
  (void)TheCodecRegistry.AddCodec(&rawDeflateCodec);
  return TRUE;
}

int CReaderApp::ExitInstance() {
  FreeResourceLibrary();
  return CWinApp::ExitInstance();
}

namespace {

using OrdinalTable = std::array<VqxOrdinalExport, kVqExportCount + 2>;

// The functions, DllMain, and the entry with ordinal 0 that ends the table.
constexpr OrdinalTable MakeOrdinalTable() {
  OrdinalTable table{};
  for (int i = 0; i < kVqExportCount; ++i) table[static_cast<size_t>(i)] = kVqExports[i];
  table[kVqExportCount] = {kVqDllMainOrdinal, "DllMain"};
  return table;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const OrdinalTable VqxOrdinals = MakeOrdinalTable();

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return AfxDllMain(theApp, instance, reason);
}
