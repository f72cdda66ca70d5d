// The exports of the TOC, the pages and the page edits.
#include "reader/vqxdes1a/VqHandle.h"
#include "reader/vqxdes1a/VqReader.h"
#include "support/system/paper/Xdm.h"

namespace {

// The rectangle getters call this before their checks, so a null handle or a page out of range
// leaves (0, 0, 0, 0) and not the caller's old values.
void EmptyOut(RECT* rect) {
  if (rect) *rect = RECT{};
}

}  // namespace

// The result is the object's own block, not a copy; fetch it again after VqSetToc or a page edit.
TocHeader* WINAPI VqGetToc(HVQFILE handle) { return handle ? RendererOf(handle)->GetToc() : nullptr; }

TocHeader* WINAPI VqSetToc(HVQFILE handle, const TocHeader* toc) {
  return handle ? RendererOf(handle)->SetToc(toc) : nullptr;
}

// Deleted pages keep their numbers. In a file of 5 pages with 2 deleted, `all` 0 gives 3 while
// page numbers still run from 0 to 4, so loops over pages need the count with `all` not 0.
int WINAPI VqGetNumPages(HVQFILE handle, int all) { return handle ? RendererOf(handle)->GetNumPages(all) : 0; }

// The neutral value is 1 and not 0, the same answer as for a page out of range.
int WINAPI VqGetOrientation(HVQFILE handle, int page) { return handle ? RendererOf(handle)->GetOrientation(page) : 1; }

void WINAPI VqGetPageContent(HVQFILE handle, int page, RECT* rect) {
  EmptyOut(rect);
  if (handle && rect && IsPageInRange(*RendererOf(handle), page)) RendererOf(handle)->GetPageContent(page, rect);
}

void WINAPI VqGetPageRect(HVQFILE handle, int page, RECT* rect) {
  EmptyOut(rect);
  if (handle && rect && IsPageInRange(*RendererOf(handle), page)) RendererOf(handle)->GetPageRect(page, rect);
}

void WINAPI VqGetPaperRect(HVQFILE handle, int page, RECT* rect) {
  EmptyOut(rect);
  if (handle && rect && IsPageInRange(*RendererOf(handle), page)) RendererOf(handle)->GetPaperRect(page, rect);
}

// `index` selects an orientation, not a page, so no page range check applies and the value is
// passed on as it is.
void WINAPI VqGetDocContent(HVQFILE handle, int index, RECT* rect) {
  EmptyOut(rect);
  if (handle && rect) RendererOf(handle)->GetDocContent(index, rect);
}

// The defaults must be written before the lookup, which overwrites them for a page in range. In a
// file of 3 pages, page 3 keeps the default paper id and the size (0, 0).
void WINAPI VqGetPaperSize(HVQFILE handle, int page, short* paperId, int size[2]) {
  if (paperId) *paperId = static_cast<short>(GetDefaultPaperId());
  if (size) size[0] = size[1] = 0;
  // The file object gives paper 1 for a page it does not have: a page out of
  // range keeps the product's default, as with no handle.
  if (handle && IsPageInRange(*RendererOf(handle), page)) RendererOf(handle)->GetPaperSize(page, paperId, size);
}

WORD WINAPI VqGetResolution(HVQFILE handle) { return handle ? RendererOf(handle)->GetResolution() : 0; }

// A null handle gives FALSE, but a page the file does not have counts as blank, so check the range
// first where the difference matters.
BOOL WINAPI VqIsBlankPage(HVQFILE handle, int page) { return handle ? RendererOf(handle)->IsBlankPage(page) : FALSE; }

BOOL WINAPI VqIsDeletedPage(HVQFILE handle, int page) {
  return handle ? RendererOf(handle)->IsDeletedPage(page) : FALSE;
}

BOOL WINAPI VqIsFileDeleted(HVQFILE handle) { return handle ? RendererOf(handle)->IsFileDeleted() : FALSE; }

DWORD WINAPI VqGetNumEmbeddedFonts(HVQFILE handle) { return handle ? RendererOf(handle)->GetNumEmbeddedFonts() : 0; }

// The answer is fixed and asks no object, so the outputs are cleared on each call.
int WINAPI VqGetPaperTray(DWORD, DWORD, WORD* tray, BYTE* flag) {
  if (tray) *tray = 0;
  if (flag) *flag = 0;
  return 0;
}

int WINAPI VqGetPaperTrayMap(DWORD) { return 0; }

int WINAPI VqDeletePage(HVQFILE handle, int page) { return handle ? RendererOf(handle)->DeletePage(page) : 0; }

int WINAPI VqUndeletePage(HVQFILE handle, int page) { return handle ? RendererOf(handle)->UndeletePage(page) : 0; }

int WINAPI VqDeleteAllPages(HVQFILE handle) { return handle ? RendererOf(handle)->DeleteAllPages() : 0; }

int WINAPI VqUndeleteAllPages(HVQFILE handle) { return handle ? RendererOf(handle)->UndeleteAllPages() : 0; }

// `index` is not checked here because one beyond the end is valid and appends. Inserting at 2
// makes the former page 2 page 3, so page numbers a caller has kept from there on must be raised
// by one.
int WINAPI VqInsertPage(HVQFILE handle, int index) { return handle ? RendererOf(handle)->InsertPage(index) : 0; }
