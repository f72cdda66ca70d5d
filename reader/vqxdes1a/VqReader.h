// The reader library vqxdes1a: the spool-file reader offered to other
// modules through 53 exported functions with C linkage.
//
// Callers load the library at run time (through CDll or LoadLibrary, by the
// name the product information gives, ReaderLibrary) and bind the functions by name; the types to bind them with are
// decltype(&VqOpenFile) and so on, so that a caller's idea of a function
// cannot differ from the library's. kVqExports lists the names with their
// ordinals (DllMain is 54), by which GetProcAddress finds them too.
//
// Handles. VqOpenFile gives an opaque handle (HVQFILE), valid until
// VqCloseFile. Every function that takes a handle accepts a null one and
// then does nothing and returns its neutral value (given with each
// function, mostly 0); strings then are a static empty string. Strings a
// function returns (file, job, print-to-file and computer names) live in
// the object until the handle is closed; the TOC until the next TOC change
// or the close. Page numbers count from 0; a page is in range when it is
// below VqGetNumPages(handle, 1). Strings are 8-bit, in the ANSI code page.
//
// Failures are reported by the file object where they happen (error boxes,
// codes 1 to 7) and show in the results as 0 or null; the library keeps no
// error state. One thread at a time per handle; separate handles are
// independent. The library has no locks.
#pragma once

#include "formats/spool/SpoolFormat.h"
#include "platform/base/types.h"
#include "platform/gdi/logfont.h"
#include "platform/kernel/module.h"
#include "platform/kernel/threads.h"

// The reader's page renderer object; callers never look inside.
VQX_DECLARE_HANDLE(HVQFILE);

// A callback of slot 0 (RecordHook) or 1 (TextHook) as VqSetCallback takes
// it: the type reader/file/CVqFile.h stores, declared again for callers
// that include nothing of the reader's classes.
typedef void (*VqCallbackProc)();

#define VQ_EXPORT extern "C" __attribute__((visibility("default")))

// --- Opening and closing ----------------------------------------------------

// A handle on the spool file (or on the first member of a collection, or
// with no file open for a file of 0 bytes); 0 when the object cannot be
// made (reported) or the file does not open (reported by the file object).
// A file opened with deleteOnClose is deleted when the handle is closed or
// when the open fails.
VQ_EXPORT HVQFILE WINAPI VqOpenFile(LPCSTR path, int readWrite, int deleteOnClose);
// Closes the file and frees the object with the temporary fonts it still
// lists.
VQ_EXPORT void WINAPI VqCloseFile(HVQFILE handle);

// --- The file and the document (neutral value in brackets) -------------------

// INVALID_HANDLE_VALUE when no file is open (0).
VQ_EXPORT HANDLE WINAPI VqGetFileHandle(HVQFILE handle);
VQ_EXPORT LPCSTR WINAPI VqGetFileName(HVQFILE handle);  // ("")
VQ_EXPORT DWORD WINAPI VqGetFileSize(HVQFILE handle);   // 0 on failure (0)
VQ_EXPORT DWORD WINAPI VqGetFileVer(HVQFILE handle);    // (0)
VQ_EXPORT WORD WINAPI VqGetDriverVer(HVQFILE handle);   // (0)
VQ_EXPORT BOOL WINAPI VqIsUnicode(HVQFILE handle);      // the file's strings are UTF-16 (0)
// The name of the computer the object was made on ("").
VQ_EXPORT LPCSTR WINAPI VqGetComputerName(HVQFILE handle);
VQ_EXPORT LPCSTR WINAPI VqGetJobName(HVQFILE handle);  // ("")
// Sets the job name (null: empty) and rewrites the trailer: its result (0).
VQ_EXPORT int WINAPI VqSetJobName(HVQFILE handle, LPCSTR name);
// buffer[0] is set to 0 first, also with a null handle; then the module
// name is copied, cut to size - 1 characters and terminated. The length
// copied (0). `buffer` must hold `size` characters (a null buffer: 0).
VQ_EXPORT int WINAPI VqGetModuleName(HVQFILE handle, LPSTR buffer, int size);
VQ_EXPORT LPCSTR WINAPI VqGetPrintToFile(HVQFILE handle);  // ("")
VQ_EXPORT int WINAPI VqGetReadWrite(HVQFILE handle);       // (0)
// Sets the read-write flag only: the file keeps the access it was opened
// with, so that on a read-only open the next edit's rewrite fails (code 5).
// The handle (0).
VQ_EXPORT HVQFILE WINAPI VqSetReadWrite(HVQFILE handle, int readWrite);
// *data (pointing into the object, valid until the data changes) and *size
// are set to 0 first; true when the application data has the key (0).
VQ_EXPORT BOOL WINAPI VqGetAppData(HVQFILE handle, DWORD key, const BYTE** data, DWORD* size);
// Stores the data under the key and rewrites the trailer: 1 or 0 (0).
VQ_EXPORT int WINAPI VqSetAppData(HVQFILE handle, DWORD key, const BYTE* data, int size);

// --- TOC and pages (neutral value in brackets) -------------------------------

// The object's TocHeader with its TocPageEntry records (0).
VQ_EXPORT TocHeader* WINAPI VqGetToc(HVQFILE handle);
// Takes a copy of `toc` as the TOC: the object's new TOC, or 0 (0).
VQ_EXPORT TocHeader* WINAPI VqSetToc(HVQFILE handle, const TocHeader* toc);
// All pages (all not 0) or those not deleted (0).
VQ_EXPORT int WINAPI VqGetNumPages(HVQFILE handle, int all);
VQ_EXPORT int WINAPI VqGetOrientation(HVQFILE handle, int page);  // 1 out of range (1)
// Each rectangle is emptied first; in range it is the page's content
// rectangle, page rectangle, or (0, 0, paper width, paper length).
VQ_EXPORT void WINAPI VqGetPageContent(HVQFILE handle, int page, RECT* rect);
VQ_EXPORT void WINAPI VqGetPageRect(HVQFILE handle, int page, RECT* rect);
VQ_EXPORT void WINAPI VqGetPaperRect(HVQFILE handle, int page, RECT* rect);
// Emptied first; the document's content rectangle for index 1 (portrait)
// or 2 (landscape).
VQ_EXPORT void WINAPI VqGetDocContent(HVQFILE handle, int index, RECT* rect);
// The paper id is set to the product's default paper id and the size to
// (0, 0) first; a page in range gives its paper id and (paper width, paper
// length). Either pointer may be null.
VQ_EXPORT void WINAPI VqGetPaperSize(HVQFILE handle, int page, short* paperId, int size[2]);
VQ_EXPORT WORD WINAPI VqGetResolution(HVQFILE handle);          // the TOC's (0)
VQ_EXPORT BOOL WINAPI VqIsBlankPage(HVQFILE handle, int page);  // no records, or no such page (0)
VQ_EXPORT BOOL WINAPI VqIsDeletedPage(HVQFILE handle, int page);
VQ_EXPORT BOOL WINAPI VqIsFileDeleted(HVQFILE handle);         // every page deleted (0)
VQ_EXPORT DWORD WINAPI VqGetNumEmbeddedFonts(HVQFILE handle);  // 0 without a TOC (0)
// Sets the WORD and the BYTE to 0 where given; 0. Its first two arguments
// are ignored.
VQ_EXPORT int WINAPI VqGetPaperTray(DWORD ignored1, DWORD ignored2, WORD* tray, BYTE* flag);
VQ_EXPORT int WINAPI VqGetPaperTrayMap(DWORD ignored);  // 0

// --- Page editing: 1 or 0 (0); a read-write handle rewrites the trailer -------

VQ_EXPORT int WINAPI VqDeletePage(HVQFILE handle, int page);
VQ_EXPORT int WINAPI VqUndeletePage(HVQFILE handle, int page);
VQ_EXPORT int WINAPI VqDeleteAllPages(HVQFILE handle);
VQ_EXPORT int WINAPI VqUndeleteAllPages(HVQFILE handle);
// A blank page at `index` (beyond the end: appended).
VQ_EXPORT int WINAPI VqInsertPage(HVQFILE handle, int index);

// --- Drawing and playback ----------------------------------------------------

// Draws the page into `target` of `dc` by fit mode 1-4 (see VqScalePage),
// optionally through an offscreen or cached bitmap (reader/render/
// CVqRenderer.h): 1 when the page was played or is blank, 0 when playback
// failed or the page is out of range (0).
VQ_EXPORT int WINAPI VqDrawPage(HVQFILE handle, UINT page, HDC dc, const RECT* target, int fitMode, int forceOffscreen,
                                HBITMAP* cache);
// Each output rectangle given is zeroed first; with a handle, the source
// rectangle of the page (spool units) and the device rectangle it is
// scaled and centred to in `target` by fit mode (1 the paper, 2 the
// printable area, 3 the page's content, 4 the document's content).
VQ_EXPORT void WINAPI VqScalePage(HVQFILE handle, int page, const RECT* target, int fitMode, RECT* placement,
                                  RECT* device);
// The object pre-pass, unless done: 1 or 0 (0).
VQ_EXPORT int WINAPI VqParseObjects(HVQFILE handle);
// 1 for slot 0 (a RecordHook) or 1 (a TextHook), 0 for any other (0).
VQ_EXPORT int WINAPI VqSetCallback(HVQFILE handle, int index, VqCallbackProc function, DWORD user);
// Clears slot 0 or 1; always 0.
VQ_EXPORT int WINAPI VqClearCallback(HVQFILE handle, int index);

// --- Rendering settings: the handle (0) --------------------------------------

// Anti-aliased glyphs: 0 off, 4 (17 grey levels) or 8 (65); the result of
// the renderer's SetAntiAlias (1, or 0 when its palettes cannot be made)
// instead of the handle (0).
VQ_EXPORT int WINAPI VqAntiAlias(HVQFILE handle, int level);
// Paths on printer DCs through path escapes where supported (on at first).
VQ_EXPORT HVQFILE WINAPI VqEnablePathEscapes(HVQFILE handle, int enable);
// XOR-mask-XOR sequences drawn once, clipped (on at first).
VQ_EXPORT HVQFILE WINAPI VqEnableXorReduction(HVQFILE handle, int enable);
// 0 normal, 1 coloured text as filled paths, 2 coloured text in black.
VQ_EXPORT HVQFILE WINAPI VqSetColoredTextType(HVQFILE handle, int type);
// Text of embedded double-byte fonts as glyph graphics.
VQ_EXPORT HVQFILE WINAPI VqSetEmbFontGraphics(HVQFILE handle, int value);
// Text runs in one call with their widths (on at first), 0 character by
// character.
VQ_EXPORT HVQFILE WINAPI VqSetRespaceText(HVQFILE handle, int respace);

// --- Fonts (0) ------------------------------------------------------------

// Two calls: with `fonts` null or *count too small, 0 and *count = the
// number of the file's fonts; then 1 with the descriptions copied.
VQ_EXPORT int WINAPI VqEnumFonts(HVQFILE handle, LOGFONTA* fonts, UINT* count);
// A movable global block of face-name pairs (unique name, own name, ended
// by an empty string) that the caller frees, or 0.
VQ_EXPORT HGLOBAL WINAPI VqGetEmbFaceNames(HVQFILE handle);
// The list of the fonts the file installed (TempFontList), or 0: the caller
// now owns the block and the fonts (removed with RemoveTemporaryFonts).
VQ_EXPORT HGLOBAL WINAPI VqDetachEmbeddedFonts(HVQFILE handle);
// Sends the face-name pairs of the installed fonts to the DC with the
// PASSTHROUGH escape: 1 or 0.
VQ_EXPORT int WINAPI VqDumpEmbFaceNames(HVQFILE handle, HDC dc);

// The exported functions with their ordinals, in ordinal order. The
// library's ordinal table (VqxOrdinals, see platform/kernel/module.h) holds
// them and DllMain, kVqDllMainOrdinal.
inline constexpr int kVqExportCount = 53;
inline constexpr WORD kVqDllMainOrdinal = 54;
inline constexpr VqxOrdinalExport kVqExports[kVqExportCount] = {
    {1, "VqAntiAlias"},
    {2, "VqClearCallback"},
    {3, "VqCloseFile"},
    {4, "VqDeleteAllPages"},
    {5, "VqDeletePage"},
    {6, "VqDetachEmbeddedFonts"},
    {7, "VqDrawPage"},
    {8, "VqDumpEmbFaceNames"},
    {9, "VqEnablePathEscapes"},
    {10, "VqEnableXorReduction"},
    {11, "VqEnumFonts"},
    {12, "VqGetAppData"},
    {13, "VqGetComputerName"},
    {14, "VqGetDocContent"},
    {15, "VqGetDriverVer"},
    {16, "VqGetEmbFaceNames"},
    {17, "VqGetFileHandle"},
    {18, "VqGetFileName"},
    {19, "VqGetFileSize"},
    {20, "VqGetFileVer"},
    {21, "VqGetJobName"},
    {22, "VqGetModuleName"},
    {23, "VqGetNumEmbeddedFonts"},
    {24, "VqGetNumPages"},
    {25, "VqGetOrientation"},
    {26, "VqGetPageContent"},
    {27, "VqGetPageRect"},
    {28, "VqGetPaperRect"},
    {29, "VqGetPaperSize"},
    {30, "VqGetPaperTray"},
    {31, "VqGetPaperTrayMap"},
    {32, "VqGetPrintToFile"},
    {33, "VqGetReadWrite"},
    {34, "VqGetResolution"},
    {35, "VqGetToc"},
    {36, "VqInsertPage"},
    {37, "VqIsBlankPage"},
    {38, "VqIsDeletedPage"},
    {39, "VqIsFileDeleted"},
    {40, "VqIsUnicode"},
    {41, "VqOpenFile"},
    {42, "VqParseObjects"},
    {43, "VqScalePage"},
    {44, "VqSetAppData"},
    {45, "VqSetCallback"},
    {46, "VqSetColoredTextType"},
    {47, "VqSetEmbFontGraphics"},
    {48, "VqSetJobName"},
    {49, "VqSetReadWrite"},
    {50, "VqSetRespaceText"},
    {51, "VqSetToc"},
    {52, "VqUndeleteAllPages"},
    {53, "VqUndeletePage"},
};
