// The converter's document: the inputs, the pages played, the progress in
// the status block, the record hook, and the bookmarks' output.
#include "pdf/converter/CPdfConverter.h"

#include <cstring>

#include "platform/kernel/files.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "reader/file/CCollectionFile.h"
#include "reader/spool/SpoolToc.h"
#include "support/system/CWorkerThread.h"
#include "support/system/files/FileQueries.h"
#include "support/system/settings/CUserSettingsKey.h"

namespace {

constexpr char kFontsSubkey[] = "Fonts";

// Records before which an open text object is closed: every drawing that
// is not text, and the state changes that drawing reads.
bool EndsTextObject(BYTE opcode) {
  switch (opcode) {
    case OpClipPath:
    case OpDrawStateShort:
    case OpFillRect:
    case OpStrokePath:
    case OpFillPath:
    case OpStrokeFillPath:
    case OpDib:
    case OpShape:
    case OpDeviceBitmap:
    case OpJpeg:
    case OpClipPathEx:
    case OpStrokePathEx:
    case OpFillPathEx:
    case OpStrokeFillPathEx:
    case OpDrawState:
      return true;
    default:
      return false;
  }
}

// Whether `toc` holds a page that is not deleted.
bool HasLivePage(const TocHeader* toc) {
  if (!toc) return false;
  const TocPageEntry* entries = TocEntries(toc);
  for (DWORD i = 0; i < toc->pageCount; ++i) {
    if (!(entries[i].flags & kPageDeleted)) return true;
  }
  return false;
}

}  // namespace

CPdfConverter::CPdfConverter() : CVqPlayer(TRUE) {
  CUserSettingsKey user(0);
  if (user.GetHandle()) (void)fontsKey_.Open(user.GetHandle(), kFontsSubkey);
  installedFonts_.Load();
  SetMergeTextRuns(1);
}

CPdfConverter::~CPdfConverter() { ReleasePageResources(); }

void CPdfConverter::ReleasePageResources() {
  ReleaseTextFont();
  writer_.ReleaseMeasureFont();
}

int CPdfConverter::ConvertFile(LPCSTR path, LPCSTR output, CWorkerThread* thread, const CConversionOptions& options,
                               const LinkStyle* style) {
  std::vector<CConvertInput> inputs(1);
  inputs[0].Path = path;
  return ConvertFiles(inputs, output, thread, options, style);
}

int CPdfConverter::ConvertFiles(const std::vector<CConvertInput>& inputs, LPCSTR output, CWorkerThread* thread,
                                const CConversionOptions& options, const LinkStyle* style) {
  thread_ = thread;
  options_ = options;
  writer_.SetAutoLinks(style ? 1 : 0, style);
  std::memset(pageCounters_, 0, sizeof pageCounters_);
  substitutedFaces_.clear();
  if (!writer_.Open(output, options_)) return 0;

  int result = 0;
  std::vector<DWORD> sizes(inputs.size());
  bool ok = bookmarks_.Start(options_.TrackedBookmarks, options_.TrackedBookmarkCount) != 0;
  inputBytesDone_ = bytesTotal_ = finishingReserve_ = 0;
  for (size_t i = 0; ok && i < inputs.size(); ++i) {
    ok = GetFileSizeChecked(inputs[i].Path, &sizes[i]);
    bytesTotal_ += sizes[i];
  }
  if (ok) StartStatus();
  if (ok && options_.BookmarkEachJob) {
    const int several = HasSeveralJobs(inputs);
    if (several < 0) ok = false;
    if (several == 0) options_.BookmarkEachJob = 0;
  }
  ok = ok && ApplyViewerSettings();
  pageOpen_ = false;
  for (size_t i = 0; ok && i < inputs.size(); ++i) {
    ok = ConvertSpoolFile(inputs[i]) != 0;
    inputBytesDone_ += sizes[i];
  }
  ok = ok && bookmarks_.Finish();
  if (ok && writer_.Finish(FinishProgress, this)) result = 1;
  EndStatus(result);
  inputBytesDone_ = bytesTotal_ = 0;
  if (!result) writer_.Abort();
  thread_ = nullptr;
  return result;
}

int CPdfConverter::ApplyViewerSettings() {
  writer_.SetFullScreen(static_cast<int>(options_.FullScreen));
  if (!writer_.SetPageMode(static_cast<int>(options_.PageMode))) return 0;
  writer_.SetPageLayout(static_cast<int>(options_.PageLayout), static_cast<int>(options_.Continuous),
                        static_cast<int>(options_.FirstPageLeft));
  if (!writer_.SetDisplayDocTitle(static_cast<int>(options_.DisplayDocTitle))) return 0;
  writer_.SetHideMenubar(static_cast<int>(options_.HideMenubar));
  writer_.SetHideToolbar(static_cast<int>(options_.HideToolbar));
  writer_.SetHideWindowUI(static_cast<int>(options_.HideWindowUI));
  writer_.SetCenterWindow(static_cast<int>(options_.CenterWindow));
  writer_.SetFitWindow(static_cast<int>(options_.FitWindow));
  writer_.SetOpenPage(static_cast<int>(options_.OpenPage));
  writer_.SetOpenAction(static_cast<int>(options_.OpenActionKind), static_cast<int>(options_.OpenActionValue));
  writer_.SetOutlinesOpen(static_cast<int>(options_.OutlinesOpen));
  return 1;
}

// --- Inputs -------------------------------------------------------------------------

int CPdfConverter::ConvertSpoolFile(const CConvertInput& input) {
  DWORD entries = 0;
  if (!Open(input.Path, 0, 0, &entries)) return 0;
  CCollectionFile collection;
  const DWORD count = entries > 0 ? entries : 1;
  if (entries > 0 && !collection.Attach(this)) return 0;
  int pages = 0;
  for (DWORD k = 0; k < count; ++k) {
    if (entries > 0 && !collection.OpenEntry(k, 0, 1)) return 0;
    if (input.Toc && !SetToc(input.Toc)) {
      Close();
      return 0;
    }
    const int converted = ConvertEntry(&pages);
    // The last entry stays open for the empty page, which takes its paper.
    if (!converted || k + 1 < count) Close();
    if (!converted) return 0;
  }
  const int written = pages > 0 || WriteEmptyPage();
  Close();
  if (!written) return 0;
  return pages > 0 ? pages : 1;
}

int CPdfConverter::ConvertEntry(int* pagesWritten) {
  if (!PlayRecords(PlayModePrologue, 0)) return 0;
  jobBookmarkPending_ = options_.BookmarkEachJob;
  const int count = GetNumPages(1);
  for (int page = 0; page < count; ++page) {
    if (IsDeletedPage(page)) continue;
    if (IsBlankPage(page)) {
      SetPageCounter(page);
      if (!StartPage(nullptr) || !EndPage()) return 0;
    } else if (!PlayRecords(PlayModePage, page)) {
      return 0;
    }
    // A page whose records end without a page end is ended here.
    if (pageOpen_ && !EndPage()) return 0;
    ++*pagesWritten;
  }
  return 1;
}

// A job without a page still makes a page. Without a TOC entry to take the
// paper from (a job that recorded no page at all), the page is US Letter.
int CPdfConverter::WriteEmptyPage() {
  constexpr WORD kResolution = 72;
  constexpr RECT kLetter = {0, 0, 612, 792};
  SetPageCounter(0);
  if (GetNumPages(1) > 0) return StartPage(nullptr) && EndPage();
  clipState_ = 0;
  bookmarks_.StartPage();
  if (!writer_.StartPage(kLetter, kLetter, kResolution) || !writer_.EndPage()) return 0;
  ++pageCounters_[0];
  return 1;
}

int CPdfConverter::HasPagesToWrite(LPCSTR path, const TocHeader* toc, int* jobs) {
  if (toc) {
    *jobs += HasLivePage(toc) ? 1 : 0;
    return 1;
  }
  CVqFile file(FALSE, FALSE);
  DWORD entries = 0;
  if (!file.Open(path, 0, 0, &entries)) return 0;
  if (entries == 0) {
    *jobs += HasLivePage(file.GetToc()) ? 1 : 0;
    return 1;
  }
  CCollectionFile collection;
  if (!collection.Attach(&file)) return 0;
  for (DWORD k = 0; k < entries && *jobs < 2; ++k) {
    if (!collection.OpenEntry(k, 0, 1)) return 0;
    *jobs += HasLivePage(file.GetToc()) ? 1 : 0;
    file.Close();
  }
  return 1;
}

int CPdfConverter::HasSeveralJobs(const std::vector<CConvertInput>& inputs) {
  int jobs = 0;
  for (const CConvertInput& input : inputs) {
    if (!HasPagesToWrite(input.Path, input.Toc, &jobs)) return -1;
    if (jobs >= 2) return 1;
  }
  return 0;
}

// --- Progress -------------------------------------------------------------------------

// The record lives in the thread's shared block and is guarded by the
// thread's lock, the one its sheet reads it under: a block of the same name
// opened here would have a lock of its own, and the sheet could copy a
// record half written.
PdfStatusRecord* CPdfConverter::LockStatus() {
  if (!thread_ || !thread_->GetSharedView()) return nullptr;
  thread_->LockShared();
  return static_cast<PdfStatusRecord*>(thread_->GetSharedView());
}

void CPdfConverter::UnlockStatus() { thread_->UnlockShared(); }

void CPdfConverter::StartStatus() {
  PdfStatusRecord* record = LockStatus();
  if (!record) return;
  std::memset(record, 0, sizeof *record);
  record->reportedLevel = writer_.GetPdfLevel();
  record->requiredLevel = writer_.GetRequiredLevel();
  record->keyLength = static_cast<DWORD>(writer_.GetKeyLength());
  record->state = PdfStatusRunning;
  finishingReserve_ = bytesTotal_ / 4;
  bytesTotal_ += finishingReserve_;
  record->bytesTotal = bytesTotal_;
  UnlockStatus();
}

void CPdfConverter::UpdateStatus(DWORD bytesDone) {
  PdfStatusRecord* record = LockStatus();
  if (!record) return;
  record->reportedLevel = writer_.GetPdfLevel();
  record->requiredLevel = writer_.GetRequiredLevel();
  record->bytesDone = bytesDone;
  UnlockStatus();
}

void CPdfConverter::EndStatus(int result) {
  PdfStatusRecord* record = LockStatus();
  if (!record) return;
  record->state = result ? PdfStatusDone : PdfStatusFailed;
  record->bytesDone = bytesTotal_;
  std::memcpy(record->pages, pageCounters_, sizeof record->pages);
  UnlockStatus();
}

int CPdfConverter::FinishProgress(DWORD step, DWORD steps, void* context) {
  auto* self = static_cast<CPdfConverter*>(context);
  // In 64 bits: a large input times many fonts would wrap in 32.
  const uint64_t share = steps ? static_cast<uint64_t>(step) * self->finishingReserve_ / steps : 0;
  self->UpdateStatus(self->inputBytesDone_ + static_cast<DWORD>(share));
  return 1;
}

// --- The record hook --------------------------------------------------------------------

int CPdfConverter::FilterRecord(RecordDescriptor* record) {
  if (thread_) {
    if (thread_->IsStopRequested()) return HookStop;
    if (thread_->IsPauseRequested()) {
      DWORD position = 0;
      if (!Tell(&position, 0)) return HookStop;
      thread_->Pause(FALSE);
      if (thread_->IsStopRequested()) return HookStop;
      if (!Seek(static_cast<LONG>(position), FILE_BEGIN)) return HookStop;
    }
  }
  UpdateStatus(inputBytesDone_ + record->headerOffset);
  if (EndsTextObject(record->opcode) && !writer_.EndText(true)) return HookStop;
  return HookPlay;
}

// --- The bookmarks' output ------------------------------------------------------------------

bool CPdfConverter::IsStopRequested() { return thread_ && thread_->IsStopRequested(); }

int CPdfConverter::AddOutline(LPCSTR title, LPCWSTR titleW, int page, int parent, int top, int paperHeight) {
  return writer_.AddOutline(title, titleW, page, parent, top, paperHeight);
}

// The sheet shows each bookmark as it is placed: sent to its window, which
// answers with the bookmark's index in its list. The record lives on this
// stack for the length of the call.
int CPdfConverter::SendToSheet(const CBookmark& bookmark) {
  const HWND sheet = options_.OwnerWindow;
  if (sheet == nullptr || !IsWindow(sheet)) return -1;
  static const UINT message = RegisterWindowMessageA(kAddBookmarkMessage);
  return static_cast<int>(SendMessageA(sheet, message, 0, reinterpret_cast<LPARAM>(&bookmark)));
}

CandidateSource CPdfConverter::CurrentSource() {
  CandidateSource source;
  source.spoolFile = GetFileName();
  source.pageInFile = GetPageCounter();
  source.documentPage = writer_.GetPageIndex();
  if (const FontEntry* font = GetCurrentFont()) {
    source.hasFont = true;
    source.fontHeight = font->textMetrics.tmHeight;
    source.fontAscent = font->textMetrics.tmAscent;
  }
  RECT page = {};
  RECT paper = {};
  GetPageRect(GetPageCounter(), &page);
  GetPaperRect(GetPageCounter(), &paper);
  source.printableTop = page.top;
  source.paperHeight = paper.bottom - paper.top;
  return source;
}
