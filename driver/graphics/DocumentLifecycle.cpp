#include "driver/graphics/DocumentLifecycle.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/interface/PreFileHeader.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/spooler/winspool.h"
#include "support/system/paper/XdmPaper.h"

namespace {

// Document serials of the process; never 0, the stamp of a brush block or
// font record that no document has written yet.
std::atomic<DWORD> g_documentSerial{0};

DWORD NextDocumentSerial() {
  DWORD serial = ++g_documentSerial;
  while (serial == 0) serial = ++g_documentSerial;
  return serial;
}

constexpr DWORD kJobFileMode = File::kCreate | File::kAppend;
constexpr size_t kJobDocumentLength = 255;
constexpr DWORD kJobInfoLevel = 2;

SRect ToSRect(const RECT& rect) {
  return {static_cast<SHORT>(std::min(rect.left, rect.right)), static_cast<SHORT>(std::min(rect.top, rect.bottom)),
          static_cast<SHORT>(std::max(rect.left, rect.right)), static_cast<SHORT>(std::max(rect.top, rect.bottom))};
}

void Merge(SRect& into, const SRect& rect) {
  into.left = std::min(into.left, rect.left);
  into.top = std::min(into.top, rect.top);
  into.right = std::max(into.right, rect.right);
  into.bottom = std::max(into.bottom, rect.bottom);
}

void CopyName(LPWSTR out, size_t size, LPCWSTR name) {
  const size_t length = name != nullptr ? std::min(std::char_traits<char16_t>::length(name), size - 1) : 0;
  if (length != 0) std::char_traits<char16_t>::copy(out, name, length);
  out[length] = 0;
}

// The document field of the spooler's job, at most kJobDocumentLength
// characters; empty when it cannot be read.
std::u16string JobDocumentName(HANDLE printer, DWORD jobId) {
  DWORD needed = 0;
  (void)GetJobW(printer, jobId, kJobInfoLevel, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[needed]);
  if (!block || !GetJobW(printer, jobId, kJobInfoLevel, block.get(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const JOB_INFO_2W*>(block.get());
  if (info->pDocument == nullptr) return {};
  std::u16string name(info->pDocument);
  if (name.size() > kJobDocumentLength) name.resize(kJobDocumentLength);
  return name;
}

// What the start of a document leaves behind when it fails.
BOOL FailStart(DriverPdev& pdev) {
  DocumentState& document = *pdev.document;
  // A job file that cannot be deleted is only left over (quietly): the start
  // fails either way.
  if (document.file) (void)document.file->CloseAndDelete(true);
  document.file.reset();
  document.writer.Detach();
  document.dispatcher.AbortJob();
  // A refused start leaves no connection behind for the next one to reuse.
  document.dispatcher.ClosePipe();
  document.jobId = 0;
  document.writer.SetFailed();
  return FALSE;
}

BOOL WriteEmptyRecord(CRecordWriter& writer, BYTE opcode) { return writer.RecordWrite(opcode, 0, nullptr); }

// OpEndDoc through OpTrailerEnd, never compressed.
bool WriteTrailer(DriverPdev& pdev) {
  DocumentState& document = *pdev.document;
  CRecordWriter& writer = document.writer;
  const bool compression = writer.Compression();
  writer.SetCompression(false);
  bool written = WriteEmptyRecord(writer, OpEndDoc) && WriteEmptyRecord(writer, OpEndData);
  const DWORD trailerStart = writer.StreamOffset();
  if (written) {
    const StreamStatistics& statistics = writer.Statistics();
    TocHeader header{};
    header.format = kNativeTocFormat;
    header.largestRecord = statistics.largestRecord;
    header.brushCount = statistics.brushRecords;
    header.fontCount = statistics.fontRecords;
    header.embeddedFontCount = statistics.embeddedFonts;
    header.largestSubpath = statistics.largestPath;
    header.largestClipList = statistics.largestClipRects;
    header.resolution = static_cast<WORD>(PdevResolution(pdev));
    header.portraitContent = document.portraitBounds;
    header.landscapeContent = document.landscapeBounds;
    written = writer.WriteToc(header, document.pages);
  }
  if (written && document.documentName[0] != 0) written = writer.WriteStringRecord(OpJobName, document.documentName);
  const XdmPrivate& priv = pdev.devMode.priv;
  const std::string appName(priv.XdmAppName, strnlen(priv.XdmAppName, sizeof priv.XdmAppName));
  if (written && !appName.empty()) written = writer.WriteStringRecordAnsi(OpModuleName, appName.c_str());
  for (auto block = document.passThrough.rbegin(); written && block != document.passThrough.rend(); ++block) {
    written = writer.RecordWrite(OpEmbFaceNames, static_cast<DWORD>(block->size() * sizeof(WCHAR)), block->data());
  }
  // Sizes the stream could not patch travel as fix-up lists.
  if (written && KernelRoad()) written = writer.WriteFixupLists();
  BYTE end[4];
  std::memcpy(end, &trailerStart, sizeof end);
  if (written) written = writer.RecordWrite(OpTrailerEnd, sizeof end, end);
  writer.SetCompression(compression);
  return written && writer.Flush();
}

// Appends the failure marker behind whatever reached the file. The writer
// refuses once its error flag is set, so the marker goes to the file itself.
void AppendFailureMarker(File& file) {
  if (file.Seek(0, FILE_END)) (void)file.WriteDword(kFailedWritingMarker);
}

void ResetDocument(DocumentState& document) {
  document.pages.Clear();
  document.openPage = nullptr;
  document.writer.Detach();
  document.writer.Attach(nullptr);  // statistics, stream offset and the error flag cleared
  document.started = false;
  document.pageFirstRecord = 0;
  document.pagesEnded = 0;
  document.lastFillValid = false;
  document.drawStateValid = 0;
  document.textStateValid = 0;
  document.printToFile[0] = 0;
  document.passThrough.clear();
  document.escape = {};
}

// What every document starts from, whichever road its stream takes.
void NewDocument(DriverPdev& pdev, DWORD jobId) {
  DocumentState& document = *pdev.document;
  document.jobId = jobId;
  document.serial = NextDocumentSerial();
  // Escapes given before the start belong to no document.
  document.passThrough.clear();
  document.escape = {};
  // Whatever ended the last document, its embedded fonts are not in this one.
  if (pdev.fontTableNode) ResetFontRecords(*pdev.fontTableNode);
}

// The page list and the writer's settings of a stream just attached.
bool PrepareStream(DriverPdev& pdev) {
  DocumentState& document = *pdev.document;
  document.writer.SetCompression((pdev.devMode.priv.Compression & XDMC_DEFLATE) != 0);
  document.lastFillValid = false;
  if (document.pages.Start()) return true;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

// The stream's head (magic, version record, OpStartDoc); the document is
// then started.
bool BeginStream(DriverPdev& pdev, LPCWSTR documentName) {
  DocumentState& document = *pdev.document;
  CRecordWriter& writer = document.writer;
  if (!writer.StreamWriteDword(kSpoolSignature) || !writer.WriteVersionRecord() ||
      !WriteEmptyRecord(writer, OpStartDoc)) {
    return false;
  }
  document.portraitBounds = document.landscapeBounds = kEmptyContentRect;
  document.started = true;
  document.pageFirstRecord = 0;
  document.openPage = nullptr;
  document.pagesEnded = 0;
  // A document without a name does not take the last one's.
  CopyName(document.documentName, kDocumentNameSize, documentName);
  return true;
}

// The start of a document sent into the print job: the pre-file header
// with the job DEVMODE goes ahead of the stream, outside its offsets.
BOOL StartKernelDocument(DriverPdev& pdev, LPCWSTR documentName, DWORD jobId) {
  static_assert(sizeof(XDM) == kPreFileDevModeSize, "the pre-file header holds the job DEVMODE");
  NewDocument(pdev, jobId);
  CRecordWriter& writer = pdev.document->writer;
  writer.AttachPrinter(pdev.printer);
  BYTE header[kPreFileHeaderSize];
  const DWORD head[2] = {kPreFileHeaderSize, kPreFileHeaderVersion};
  std::memcpy(header, head, sizeof head);
  std::memcpy(header + kPreFileHeaderHead, &pdev.devMode, sizeof pdev.devMode);
  DWORD written = 0;
  if (!PrepareStream(pdev) || !EngWritePrinter(pdev.printer, header, sizeof header, &written) ||
      written != sizeof header || !BeginStream(pdev, documentName)) {
    writer.SetFailed();
    return FALSE;
  }
  return TRUE;
}

// The end of a document sent into the print job: only what the stream
// carries tells the spooler side whether it is whole.
BOOL EndKernelDocument(DriverPdev& pdev) {
  DocumentState& document = *pdev.document;
  const bool started = document.started;
  const bool failedBefore = document.writer.Failed();
  bool complete = false;
  if (started && !document.writer.Failed()) complete = WriteTrailer(pdev) && !document.writer.Failed();
  if (started && !complete && document.writer.StreamWriteDword(kFailedWritingMarker)) {
    (void)document.writer.Flush();
  }
  ResetDocument(document);
  if (pdev.fontTableNode) ResetFontRecords(*pdev.fontTableNode);
  document.jobId = 0;
  return started ? complete : !failedBefore;
}

}  // namespace

BOOL StartDocWorker(DriverPdev& pdev, LPCWSTR documentName, DWORD jobId) {
  if (KernelRoad()) return StartKernelDocument(pdev, documentName, jobId);
  DocumentState& document = *pdev.document;
  // A failed start before this one must not block this one.
  document.writer.Attach(nullptr);
  if (!document.dispatcher.StartJob(pdev.printer, false, pdev.printerName, &pdev.devMode.dm, jobId, documentName)) {
    return FailStart(pdev);
  }
  NewDocument(pdev, jobId);
  if (document.file) (void)document.file->CloseAndDelete(true);
  document.file.reset();
  WCHAR path[MAX_PATH] = {};
  if (document.dispatcher.GetOutputFileName(path) == 0) return FailStart(pdev);
  document.file = NewFile(path, kJobFileMode);
  if (!document.file) return FailStart(pdev);
  document.writer.Attach(document.file.get());
  if (!PrepareStream(pdev) || !BeginStream(pdev, documentName)) return FailStart(pdev);
  return TRUE;
}

BOOL StartPageWorker(DriverPdev& pdev) {
  DocumentState& document = *pdev.document;
  if (!document.started) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TocPageEntry* entry = document.pages.Add();
  if (entry == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    document.writer.SetFailed();
    return FALSE;
  }
  const DEVMODEW& dm = pdev.devMode.dm;
  RECT paper = {}, printable = {};
  GetXdmPaperRect(pdev.devMode, &paper);
  GetXdmPrintableRect(pdev.devMode, &printable);
  entry->offset = document.writer.StreamOffset();
  entry->paperId = static_cast<WORD>(dm.dmPaperSize);
  entry->orientation = static_cast<BYTE>(dm.dmOrientation);
  entry->paperWidth = static_cast<SHORT>(paper.right - paper.left);
  entry->paperLength = static_cast<SHORT>(paper.bottom - paper.top);
  entry->pageRect = ToSRect(printable);
  entry->contentRect = kEmptyContentRect;
  document.openPage = entry;
  const SRect& area = entry->pageRect;
  document.pageRect = {0, 0, static_cast<SHORT>(area.right - area.left), static_cast<SHORT>(area.bottom - area.top)};
  document.pageBounds = kEmptyContentRect;
  if (!WriteEmptyRecord(document.writer, OpStartPage)) return FALSE;
  document.pageFirstRecord = document.writer.StreamOffset();
  document.lastClipKind = ClipKind::WholePage;
  document.lastClip.clear();
  document.drawStateValid = 0;
  document.textStateValid = 0;
  return TRUE;
}

BOOL EndPageWorker(DriverPdev& pdev) {
  DocumentState& document = *pdev.document;
  // An end without a page would count a page the TOC has no entry for.
  if (document.openPage == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  document.pageFirstRecord = 0;
  ++document.pagesEnded;
  if (!WriteEmptyRecord(document.writer, OpEndPage)) return FALSE;
  if (document.openPage != nullptr) {
    document.openPage->contentRect = document.pageBounds;
    Merge(pdev.devMode.dm.dmOrientation == DMORIENT_PORTRAIT ? document.portraitBounds : document.landscapeBounds,
          document.pageBounds);
  }
  document.openPage = nullptr;
  return TRUE;
}

BOOL EndDocWorker(DriverPdev& pdev) {
  if (KernelRoad()) return EndKernelDocument(pdev);
  DocumentState& document = *pdev.document;
  const bool started = document.started;
  const bool failedBefore = document.writer.Failed();
  const DWORD pages = document.pagesEnded;
  bool complete = false;
  WCHAR path[MAX_PATH] = {};
  if (document.file) {
    CopyName(path, MAX_PATH, document.file->GetPath());
    if (started && !document.writer.Failed()) complete = WriteTrailer(pdev) && !document.writer.Failed();
    document.writer.Detach();
    if (started && !complete) AppendFailureMarker(*document.file);
    if (complete && pages != 0) {
      document.file->Close();
    } else {
      (void)document.file->CloseAndDelete(true);
    }
    document.file.reset();
  }
  ResetDocument(document);
  if (pdev.fontTableNode) ResetFontRecords(*pdev.fontTableNode);
  BOOL result = FALSE;
  if (!started) {
    result = failedBefore ? FALSE : TRUE;
  } else if (complete) {
    result = pages == 0 ? TRUE : document.dispatcher.EndJob(path);
  }
  document.dispatcher.AbortJob();
  document.jobId = 0;
  return result;
}

void AccumulateBounds(DriverPdev& pdev, SRect rect) {
  DocumentState& document = *pdev.document;
  const SRect& page = document.pageRect;
  const SRect cut = {
      std::max(std::min(rect.left, rect.right), page.left), std::max(std::min(rect.top, rect.bottom), page.top),
      std::min(std::max(rect.left, rect.right), page.right), std::min(std::max(rect.top, rect.bottom), page.bottom)};
  if (cut.left < cut.right && cut.top < cut.bottom) Merge(document.pageBounds, cut);
}

extern "C" {

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  DriverPdev* pdev = ValidatePdev(pso, true, true);
  if (pdev == nullptr) return FALSE;
  return RunHook<BOOL>(pdev, FALSE, true, [&]() -> BOOL {
    if (pdev->document->started) return TRUE;
    // Without a name and a job there is no document to start; telling the
    // application it started would lose every page it prints.
    if ((pwszDocName == nullptr || pwszDocName[0] == 0) && dwJobId == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Into the print job the name is the application's, unasked.
    std::u16string name = KernelRoad() ? std::u16string() : JobDocumentName(pdev->printer, dwJobId);
    if (name.empty() && pwszDocName != nullptr) name = pwszDocName;
    return StartDocWorker(*pdev, name.c_str(), dwJobId);
  });
}

BOOL DrvStartPage(SURFOBJ* pso) {
  DriverPdev* pdev = ValidatePdev(pso, true, false);
  if (pdev == nullptr) return FALSE;
  return RunHook<BOOL>(pdev, FALSE, true, [&] { return StartPageWorker(*pdev); });
}

BOOL DrvSendPage(SURFOBJ* pso) {
  DriverPdev* pdev = ValidatePdev(pso, true, false);
  if (pdev == nullptr) return FALSE;
  return RunHook<BOOL>(pdev, FALSE, true, [&] { return EndPageWorker(*pdev); });
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  DriverPdev* pdev = ValidatePdev(pso, true, true);
  if (pdev == nullptr) return FALSE;
  const DWORD jobId = pdev->document->jobId;
  const BOOL result = RunHook<BOOL>(pdev, FALSE, false, [&] {
    if ((fl & ED_ABORTDOC) != 0) pdev->SetFailed();
    return EndDocWorker(*pdev);
  });
  // The spooler's own copy of the job must never reach the port; into the
  // print job, the spooler side cancels it once it has the stream.
  if (jobId != 0 && !KernelRoad()) (void)SetJobW(pdev->printer, jobId, 0, nullptr, JOB_CONTROL_CANCEL);
  return result;
}

}  // extern "C"
