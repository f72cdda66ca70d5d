// CVqFile: the TOC and document accessors, and the default operations for
// the document records: page start and end, the string records, the string
// table, the application data and the device bitmap.
#include "reader/file/CVqFile.h"

#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "formats/spool/RecordStrings.h"
#include "formats/spool/SpoolBodies.h"
#include "formats/spool/SpoolGeometry.h"
#include "platform/base/codepage.h"
#include "platform/base/memory.h"
#include "reader/spool/SpoolToc.h"
#include "support/base/ByteOrder.h"
#include "support/base/text/BoundedText.h"

namespace {

// A UTF-16 string record is converted through a buffer of this size.
constexpr int kConvertedStringSize = 256;
// A string of a UTF-16 string table keeps at most 23 characters.
constexpr int kTableStringSize = 24;

void EmptyRect(RECT* rect) { rect->left = rect->top = rect->right = rect->bottom = 0; }

}  // namespace

// --- Accessors ------------------------------------------------------------------

namespace {

const TocPageEntry* EntryAt(const TocHeader* toc, int page) {
  if (toc == nullptr || page < 0 || static_cast<DWORD>(page) >= toc->pageCount) return nullptr;
  return &TocEntries(toc)[page];
}

}  // namespace

int CVqFile::GetNumPages(int all) const {
  if (toc_ == nullptr) return 0;
  return static_cast<int>(all ? toc_->pageCount : toc_->pageCount - deletedPages_);
}

void CVqFile::GetPageRect(int page, RECT* rect) const {
  if (const TocPageEntry* entry = EntryAt(toc_, page)) SRectToRect(&entry->pageRect, rect);
}

void CVqFile::GetPaperRect(int page, RECT* rect) const {
  EmptyRect(rect);
  if (const TocPageEntry* entry = EntryAt(toc_, page)) {
    rect->right = entry->paperWidth;
    rect->bottom = entry->paperLength;
  }
}

void CVqFile::GetPageContent(int page, RECT* rect) const {
  EmptyRect(rect);
  if (const TocPageEntry* entry = EntryAt(toc_, page)) SRectToRect(&entry->contentRect, rect);
}

int CVqFile::GetOrientation(int page) const {
  const TocPageEntry* entry = EntryAt(toc_, page);
  return entry ? entry->orientation : 1;
}

int CVqFile::GetPageFlags(int page) const {
  const TocPageEntry* entry = EntryAt(toc_, page);
  return entry ? entry->flags : 0;
}

void CVqFile::GetPaperSize(int page, short* paperId, int size[2]) const {
  const TocPageEntry* entry = EntryAt(toc_, page);
  if (paperId) *paperId = entry ? static_cast<short>(entry->paperId) : 1;
  if (size) {
    size[0] = entry ? entry->paperWidth : 0;
    size[1] = entry ? entry->paperLength : 0;
  }
}

void CVqFile::GetDocContent(int index, RECT* rect) const {
  EmptyRect(rect);
  if (toc_ == nullptr || (index != 1 && index != 2)) return;
  const SRect content = index == 1 ? toc_->portraitContent : toc_->landscapeContent;
  SRectToRect(&content, rect);
}

WORD CVqFile::GetResolution() const { return toc_ ? toc_->resolution : 0; }

BOOL CVqFile::IsBlankPage(int page) const {
  const TocPageEntry* entry = EntryAt(toc_, page);
  return entry == nullptr || entry->offset == 0;
}

BOOL CVqFile::IsDeletedPage(int page) const {
  const TocPageEntry* entry = EntryAt(toc_, page);
  return entry != nullptr && (entry->flags & kPageDeleted) != 0;
}

BOOL CVqFile::IsFileDeleted() const { return toc_ != nullptr && (toc_->flags & kTocAllDeleted) != 0; }

DWORD CVqFile::GetNumEmbeddedFonts() const { return toc_ ? toc_->embeddedFontCount : 0; }

CStringA CVqFile::GetTableString(WORD id) const {
  return id < stringTable_.GetSize() ? stringTable_.GetAt(id) : CStringA();
}

// --- Page start and end ------------------------------------------------------------

int CVqFile::StartPage(const BYTE* pageStart) {
  if (pageStart) std::memcpy(pageStart_, pageStart, sizeof pageStart_);
  const TocPageEntry* entry = EntryAt(toc_, pageCounter_);
  if (entry == nullptr) return 0;
  currentPage_ = *entry;
  DEVMODE& dm = pageDevMode_.dm;
  // The page DEVMODE describes the recorded page: its custom sizes are dots
  // at the private Resolution, which is the document's.
  pageDevMode_.priv.Resolution = toc_->resolution;
  dm.dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
  dm.dmPaperSize = static_cast<SHORT>(entry->paperId);
  if (entry->paperId < DMPAPER_USER) {
    ResetCustomPaper(pageDevMode_);
  } else {
    dm.dmPaperWidth = entry->paperWidth;
    dm.dmPaperLength = entry->paperLength;
    dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
  }
  dm.dmOrientation = entry->orientation;
  documentState_ = InPage;
  ResetDrawState();
  return ClipToPage();
}

int CVqFile::OnStartPageEx(const BYTE* body, DWORD length) {
  // A flags byte that announces its int16 without it reads as 0.
  BYTE pageStart[3];
  if (!DecodeStartPageEx(body, length, pageStart)) pageStart[1] = pageStart[2] = 0;
  return StartPage(pageStart);
}

int CVqFile::EndPage() {
  documentState_ = InDocument;
  ResetDrawState();
  return 1;
}

// --- String records ------------------------------------------------------------------

void CVqFile::RecordText(const void* string, LPSTR out, int size) const {
  // Strings are read as terminated: every body this object reads is
  // followed by kRecordSpare zero bytes.
  if (unicode_) {
    ConvertWideToAnsi(out, size, static_cast<LPCWSTR>(string), CP_ACP);
  } else {
    CopyStringBounded(out, size, static_cast<LPCSTR>(string));
  }
}

int CVqFile::OnOpaqueString(const void* string) {
  char text[kConvertedStringSize];
  RecordText(string, text, sizeof text);
  return StoreOpaqueString(text);
}

int CVqFile::StoreOpaqueString(LPCSTR text) {
  CopyStringBounded(opaqueString_, sizeof opaqueString_, text);
  return 1;
}

int CVqFile::OnJobName(const void* string) {
  char text[kConvertedStringSize];
  RecordText(string, text, sizeof text);
  return StoreJobName(text);
}

int CVqFile::StoreJobName(LPCSTR name) {
  CopyStringBounded(jobName_, sizeof jobName_, name);
  return 1;
}

int CVqFile::OnModuleName(const void* string) {
  char text[kConvertedStringSize];
  RecordText(string, text, sizeof text);
  return StoreModuleName(text);
}

int CVqFile::StoreModuleName(LPCSTR name) {
  CopyStringBounded(moduleName_, sizeof moduleName_, name);
  return 1;
}

int CVqFile::OnPrintToFile(const void* string) {
  char text[MAX_PATH];
  // Through the 256-byte buffer in UTF-16 files, as the other strings.
  RecordText(string, text, unicode_ ? kConvertedStringSize : MAX_PATH);
  return StorePrintToFile(text);
}

int CVqFile::StorePrintToFile(LPCSTR name) {
  CopyStringBounded(printToFile_, sizeof printToFile_, name);
  return 1;
}

// --- The string table ------------------------------------------------------------

int CVqFile::OnStringTable(const BYTE* body, DWORD length) {
  if (!unicode_) return StoreStringTable(body, static_cast<int>(length));
  // (id, string) pairs again, with each string converted to at most 23
  // ANSI characters; never longer than the UTF-16 body.
  std::vector<BYTE> pairs;
  try {
    pairs.reserve(length + kTableStringSize);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  CRecordStrings strings(body, length, true);
  WORD id = 0;
  char text[kTableStringSize];
  while (strings.NextWord(&id) && strings.NextString(text, sizeof text)) {
    pairs.push_back(static_cast<BYTE>(id));
    pairs.push_back(static_cast<BYTE>(id >> 8));
    pairs.insert(pairs.end(), text, text + std::strlen(text) + 1);
  }
  return StoreStringTable(pairs.data(), static_cast<int>(pairs.size()));
}

int CVqFile::StoreStringTable(const BYTE* pairs, int length) {
  stringTable_.RemoveAll();
  CRecordStrings strings(pairs, length > 0 ? static_cast<DWORD>(length) : 0, false);
  WORD id = 0;
  std::string text;
  try {
    while (strings.NextWord(&id) && strings.NextRaw(&text)) {
      if (id >= stringTable_.GetSize()) stringTable_.SetSize(id + 1);
      stringTable_.SetAt(id, CStringA(text.c_str()));
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

// --- Application data --------------------------------------------------------------

int CVqFile::StoreAppData(DWORD key, const BYTE* data, int size) {
  // The data may be the block's own (SetAppData of what GetAppData gave).
  std::vector<BYTE> copy;
  if (data && size > 0) {
    try {
      copy.assign(data, data + size);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  appData_.Free();
  if (copy.empty()) return 1;
  const DWORD bytes = static_cast<DWORD>(copy.size());
  if (!appData_.Alloc(bytes + 4, GMEM_MOVEABLE, 0)) return 0;
  return appData_.AppendDword(key) && appData_.Append(copy.data(), bytes) ? 1 : 0;
}

int CVqFile::OnAppData(const BYTE* body, DWORD length) {
  DWORD key = 0, size = 0;
  const BYTE* data = nullptr;
  if (!DecodeAppData(body, length, &key, &data, &size)) return 1;
  // The store's size is an int: a block larger than that cannot be kept.
  if (size > static_cast<DWORD>(INT_MAX)) return 0;
  return StoreAppData(key, data, static_cast<int>(size));
}

int CVqFile::OnAppDataOld(const BYTE* body) {
  return StoreAppData(0, body + kOldAppDataSkip, static_cast<int>(kOldAppDataSize));
}

bool CVqFile::GetAppData(DWORD key, const BYTE** data, DWORD* size) const {
  *data = nullptr;
  *size = 0;
  const BYTE* block = appData_.GetData();
  if (block == nullptr || appData_.GetPos() <= 4 || LoadLittleEndian32(block) != key) return false;
  *data = block + 4;
  *size = appData_.GetPos() - 4;
  return true;
}

// --- The device bitmap -----------------------------------------------------------------

int CVqFile::DrawDeviceBitmap(DeviceBitmapRecord*) { return 1; }
