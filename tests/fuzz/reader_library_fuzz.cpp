// libFuzzer target of the reader library's exported functions, called as the
// viewer calls them: the library loaded by name at run time, the bytes as a
// file opened through it, and every function asked about the file, its pages
// (also pages that do not exist) and its fonts; pages drawn onto a memory
// DC; pages deleted, undeleted and inserted, the job renamed and its
// application data set, in memory only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/memory.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/files.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"
#include "support/system/CDll.h"
#include "support/system/files/TemporaryFonts.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_fonts.h"
#include "tests/reader/vqxdes1a/ReaderFunctions.h"

namespace {

constexpr const char* kPath = "C:\\fuzz.spl";
constexpr int kMaxPages = 8;

Reader vq;

void AskAboutPages(HVQFILE file) {
  const int pages = vq.VqGetNumPages(file, 1);
  for (const int page : {-1, 0, 1, pages - 1, pages, 100000}) {
    RECT rect;
    vq.VqGetPageContent(file, page, &rect);
    vq.VqGetPageRect(file, page, &rect);
    vq.VqGetPaperRect(file, page, &rect);
    vq.VqGetDocContent(file, page, &rect);
    short paper = 0;
    int size[2] = {};
    vq.VqGetPaperSize(file, page, &paper, size);
    (void)vq.VqGetOrientation(file, page);
    (void)vq.VqIsBlankPage(file, page);
    (void)vq.VqIsDeletedPage(file, page);
    const RECT target{0, 0, 850, 1100};
    RECT placement, device;
    vq.VqScalePage(file, page, &target, 1 + (page & 3), &placement, &device);
  }
}

void DrawPages(HVQFILE file) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(80, 100, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT target{0, 0, 80, 100};
  const int pages = vq.VqGetNumPages(file, 0);
  for (int page = 0; page < pages && page < kMaxPages; ++page) {
    (void)vq.VqDrawPage(file, static_cast<UINT>(page), dc, &target, 1 + page % 4, page & 1, nullptr);
  }
  (void)vq.VqDumpEmbFaceNames(file, dc);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

void AskAboutFile(HVQFILE file) {
  (void)vq.VqGetFileHandle(file);
  (void)vq.VqGetFileName(file);
  (void)vq.VqGetFileSize(file);
  (void)vq.VqGetFileVer(file);
  (void)vq.VqGetDriverVer(file);
  (void)vq.VqIsUnicode(file);
  (void)vq.VqGetComputerName(file);
  (void)vq.VqGetJobName(file);
  char module[16];
  (void)vq.VqGetModuleName(file, module, sizeof module);
  (void)vq.VqGetPrintToFile(file);
  (void)vq.VqGetReadWrite(file);
  const BYTE* data = nullptr;
  DWORD size = 0;
  (void)vq.VqGetAppData(file, 1, &data, &size);
  (void)vq.VqGetToc(file);
  (void)vq.VqGetResolution(file);
  (void)vq.VqIsFileDeleted(file);
  (void)vq.VqGetNumEmbeddedFonts(file);
  LOGFONTA fonts[8];
  UINT count = 8;
  (void)vq.VqEnumFonts(file, fonts, &count);
  count = 0;
  (void)vq.VqEnumFonts(file, nullptr, &count);
  if (HGLOBAL names = vq.VqGetEmbFaceNames(file)) GlobalFree(names);
  (void)vq.VqParseObjects(file);
}

// Edits kept in memory: the file is not rewritten.
void Edit(HVQFILE file) {
  file = vq.VqSetReadWrite(file, 0);
  (void)vq.VqDeletePage(file, 0);
  (void)vq.VqUndeletePage(file, 0);
  (void)vq.VqDeleteAllPages(file);
  (void)vq.VqUndeleteAllPages(file);
  (void)vq.VqInsertPage(file, 1);
  (void)vq.VqSetJobName(file, "renamed");
  const BYTE data[] = {1, 2, 3};
  (void)vq.VqSetAppData(file, 7, data, sizeof data);
  if (HGLOBAL fonts = vq.VqDetachEmbeddedFonts(file)) (void)RemoveTemporaryFonts(fonts);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::string root = MakeFuzzFolder("reader_library");
  setenv("VQX_ROOT", root.c_str(), 1);
  MutableProductInfo().Silent = 1;
  LoadFontConfigurationOnce();
  // Loaded once, before the first input, so that its code counts for the
  // fuzzer's coverage; it stays loaded.
  static CDll library;
  if (!library.Load(kNtFileNames.ReaderLibrary, true) || BindReader(library, vq) != kVqExportCount) {
    std::fprintf(stderr, "the reader library (beside this program) does not load\n");
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  if (!WriteFuzzInput(kPath, data, size)) return 0;
  HVQFILE file = vq.VqOpenFile(kPath, 1, 0);
  if (file) {
    AskAboutFile(file);
    AskAboutPages(file);
    DrawPages(file);
    Edit(file);
    vq.VqCloseFile(file);
  }
  platform::ClearMessageBoxLog();
  return 0;
}
