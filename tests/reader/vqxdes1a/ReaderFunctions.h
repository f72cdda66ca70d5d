// The reader library's functions as its callers bind them: by name, at run
// time, each typed by the library's own declaration (VqReader.h). For the
// library's tests and its fuzz target, which load it as the system's other
// modules do.
#pragma once

#include <type_traits>

#include "reader/vqxdes1a/VqReader.h"
#include "support/system/CDll.h"

// The library's functions, X(name) each.
// clang-format off
#define VQ_FUNCTIONS(X) \
  X(VqOpenFile) X(VqCloseFile) X(VqGetFileHandle) X(VqGetFileName) X(VqGetFileSize) X(VqGetFileVer) \
  X(VqGetDriverVer) X(VqIsUnicode) X(VqGetComputerName) X(VqGetJobName) X(VqSetJobName) X(VqGetModuleName) \
  X(VqGetPrintToFile) X(VqGetReadWrite) X(VqSetReadWrite) X(VqGetAppData) X(VqSetAppData) X(VqGetToc) \
  X(VqSetToc) X(VqGetNumPages) X(VqGetOrientation) X(VqGetPageContent) X(VqGetPageRect) X(VqGetPaperRect) \
  X(VqGetDocContent) X(VqGetPaperSize) X(VqGetResolution) X(VqIsBlankPage) X(VqIsDeletedPage) \
  X(VqIsFileDeleted) X(VqGetNumEmbeddedFonts) X(VqGetPaperTray) X(VqGetPaperTrayMap) X(VqDeletePage) \
  X(VqUndeletePage) X(VqDeleteAllPages) X(VqUndeleteAllPages) X(VqInsertPage) X(VqDrawPage) X(VqScalePage) \
  X(VqParseObjects) X(VqSetCallback) X(VqClearCallback) X(VqAntiAlias) X(VqEnablePathEscapes) \
  X(VqEnableXorReduction) X(VqSetColoredTextType) X(VqSetEmbFontGraphics) X(VqSetRespaceText) X(VqEnumFonts) \
  X(VqGetEmbFaceNames) X(VqDetachEmbeddedFonts) X(VqDumpEmbFaceNames)
// clang-format on

struct Reader {
#define VQ_MEMBER(name) decltype(&::name) name = nullptr;
  VQ_FUNCTIONS(VQ_MEMBER)
#undef VQ_MEMBER
};

// Binds every function of `library` (loaded) into `reader`; the number
// bound (kVqExportCount when all are there).
inline int BindReader(const CDll& library, Reader& reader) {
  int bound = 0;
  auto bind = [&](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.GetProcAddress(name));
    bound += function != nullptr;
  };
#define VQ_BIND(name) bind(reader.name, #name);
  VQ_FUNCTIONS(VQ_BIND)
#undef VQ_BIND
  return bound;
}
