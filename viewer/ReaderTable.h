// ReaderTable: the viewer's run-time binding of the reader library
// vqxdes1a, which it loads from the printer-driver folder and calls through
// one process-wide table of function pointers.
//
// Lifetime. The first AcquireReaderLibrary loads the library and binds the
// table; every further one adds a use; the ReleaseReaderLibrary that takes
// the last use away frees the table and the library. The use count is the
// count of the table's CDll. A failed acquisition leaves nothing behind
// (no table, no loaded library), so the next one tries again.
//
// Failure. A library that is missing or does not load is reported by CDll
// (kStrLibraryLoadFailed with its path and the system's error text) at each
// attempt. An export the library lacks leaves its entry null, without a
// message; a call through a null entry, or without a table, is not made and
// gives its neutral value (0, null, nothing; a string is the empty string, as
// the reader gives for no file), so that no caller calls through a null
// pointer.
//
// Threads: the user-interface thread of the handler window only; nothing
// here is locked.
#pragma once

#include <memory>
#include <type_traits>

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"
#include "reader/vqxdes1a/VqReader.h"
#include "support/system/CDll.h"

// The reader's entries bound by the viewer, X(name) each, in the table's
// order. The reader's two paper-tray exports are not bound. The last entry,
// VqScalePage, has a call of its own (below).
// clang-format off
#define VQ_READER_TABLE_ENTRIES(X) VQ_READER_PLAIN_ENTRIES(X) X(VqScalePage)
#define VQ_READER_PLAIN_ENTRIES(X) \
  X(VqOpenFile) X(VqCloseFile) X(VqDetachEmbeddedFonts) X(VqDumpEmbFaceNames) X(VqEnumFonts) \
  X(VqGetComputerName) X(VqGetDriverVer) X(VqGetEmbFaceNames) X(VqGetFileHandle) X(VqGetFileName) \
  X(VqGetFileSize) X(VqGetFileVer) X(VqGetJobName) X(VqSetJobName) X(VqGetModuleName) \
  X(VqGetPrintToFile) X(VqGetNumEmbeddedFonts) X(VqGetNumPages) X(VqGetResolution) X(VqGetPageContent) \
  X(VqGetPageRect) X(VqGetPaperRect) X(VqGetPaperSize) X(VqGetOrientation) X(VqAntiAlias) \
  X(VqSetCallback) X(VqClearCallback) X(VqDrawPage) X(VqSetColoredTextType) X(VqGetAppData) \
  X(VqSetAppData) X(VqSetEmbFontGraphics) X(VqParseObjects) X(VqGetDocContent) X(VqInsertPage) \
  X(VqIsBlankPage) X(VqIsDeletedPage) X(VqIsUnicode) X(VqSetRespaceText) X(VqGetToc) \
  X(VqSetToc) X(VqGetReadWrite) X(VqSetReadWrite) X(VqDeletePage) X(VqDeleteAllPages) \
  X(VqIsFileDeleted) X(VqUndeletePage) X(VqUndeleteAllPages) X(VqEnableXorReduction) X(VqEnablePathEscapes)
// clang-format on

struct ReaderTable {
  // The library's owner, first as in every binding of a library: null or
  // loaded while the table is reachable.
  std::unique_ptr<CDll> dll;
#define VQ_READER_ENTRY(name) decltype(&::name) name = nullptr;
  VQ_READER_TABLE_ENTRIES(VQ_READER_ENTRY)
#undef VQ_READER_ENTRY

  // True when `dll` is set and holds a loaded module.
  bool IsLoaded() const;
};

inline constexpr int kReaderTableEntryCount = 51;

// The process-wide table; null while the reader library is not loaded.
const ReaderTable* GetReaderTable();

// The use count after the call, or 0 when the library cannot be loaded
// (reported) or the CDll cannot be made ("new CDll failed").
[[nodiscard]] LONG AcquireReaderLibrary();
// Takes one use away; the last one frees the table and the library.
// Nothing happens without a table.
void ReleaseReaderLibrary();

// The path of a spool file in the user's data folder: the folder joined with
// `name`, with ".vq" appended unless the name ends with it (in any case).
// Empty when there is no data folder, the name is empty or null, or the path
// would not fit in MAX_PATH characters.
CString GetDataFilePath(LPCTSTR name);

namespace vq {

// A call through the table's entry `Entry`: the arguments are passed
// unchanged; without a table or with a null entry the call is not made and
// the result is the return type's zero (a string: the empty string).
template <auto Entry>
struct ReaderCall;

template <typename R, typename... A, R (*ReaderTable::*Entry)(A...)>
struct ReaderCall<Entry> {
  R operator()(A... arguments) const {
    const ReaderTable* table = GetReaderTable();
    if (!table || !(table->*Entry)) {
      if constexpr (std::is_same_v<R, LPCSTR>) return "";
      return R();
    }
    return (table->*Entry)(arguments...);
  }
};

// vq::VqOpenFile(path, readWrite, deleteOnClose) and so on: the reader's
// functions with their own parameter types (VqReader.h tells what each does).
#define VQ_READER_CALL(name) inline constexpr ReaderCall<&ReaderTable::name> name{};
VQ_READER_PLAIN_ENTRIES(VQ_READER_CALL)
#undef VQ_READER_CALL

// Zeroes the output rectangles that are given before the call, so that they
// hold zeros also when the library lacks the entry.
void VqScalePage(HVQFILE handle, int page, const RECT* target, int fitMode, RECT* placement, RECT* device);

}  // namespace vq
