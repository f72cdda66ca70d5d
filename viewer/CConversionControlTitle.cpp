// CConversionControl: the sheet's title and status bar, which show the
// document and the progress of its conversion.
#include <cstdint>

#include "platform/kernel/files.h"
#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/NumberText.h"
#include "support/base/text/ResourceStrings.h"
#include "viewer/CConversionControl.h"
#include "viewer/CSpoolFileList.h"

namespace {

// The first job's name in the title, "..." at the end when it is cut.
constexpr int kTitleJobNameLength = 32;
constexpr int kTextSize = 1024;

CString Number(int value) {
  CString text;
  text.Format(TEXT("%d"), value);
  return text;
}

// The stack buffer is copied into the returned string before it goes out of scope, so callers may
// nest the result in further argument lists.
CString Load(StringId id, std::initializer_list<LPCTSTR> arguments = {}) {
  TCHAR text[kTextSize];
  return CString(LoadStringArgs(text, kTextSize, id, arguments));
}

// Done as a whole percentage, in 64 bits: bytes x 100 passes 32 bits at
// 43 MB.
int Percent(const PdfStatusRecord& status) {
  return static_cast<int>(static_cast<uint64_t>(status.bytesDone) * 100 / status.bytesTotal);
}

// Gives an empty string when there is no path or the file's attributes cannot be read, so the
// title and status bar then simply show no size.
CString OutputSizeText(LPCSTR path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!path || !*path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return CString();
  return FormatByteSizeString(data.nFileSizeLow);
}

// Callers must pass this test before they use Percent, which divides by bytesTotal. A conversion
// that runs but has not set its total yet counts as showing no progress.
bool ShowsProgress(const PdfStatusRecord* status) {
  return status && status->state == PdfStatusRunning && status->bytesTotal != 0;
}

}  // namespace

// Exactly one file is named by its job; other counts give a number. MapFileIndex turns position 0
// into the index that GetFile takes.
CString CConversionControl::FilesText(int files) const {
  if (files != 1) return Load(kStrJobCount, {Number(files)});
  const CSpoolFile* first = document_.GetFile(document_.MapFileIndex(0, 0));
  return first ? TruncateWithEllipsisStr(first->GetJobName(), kTitleJobNameLength) : CString();
}

// The cases are tried in order: an empty document gives the bare program title, a running
// conversion only its percentage, and a finished one adds the size of the PDF. An inactive sheet
// leaves out the program name, and with a single file the job name too.
CString CConversionControl::TitleText(const PdfStatusRecord* status) const {
  const int files = document_.GetFileCount(0);
  if (files == 0) return CString(ProductInfo.AppTitleFull);
  if (ShowsProgress(status)) return Load(kStrTitleConverting, {Number(Percent(*status))});
  const int pages = document_.GetPageCount(0);
  const CString filesText = FilesText(files);
  const CString pagesText = pages == 1 ? Load(kStrOnePage) : Load(kStrPageCount, {Number(pages)});
  const bool active = sheet_.IsSheetActive();
  if (status && status->state == PdfStatusDone) {
    const CString size = OutputSizeText(outputPath_);
    if (active) return Load(kStrTitleDocumentDone, {ProductInfo.AppTitle, filesText, pagesText, size});
    if (files == 1) return Load(kStrTitleJobDoneInactive, {pagesText, size});
    return Load(kStrTitleJobsDoneInactive, {filesText, pagesText, size});
  }
  if (active) return Load(kStrTitleDocument, {ProductInfo.AppTitle, filesText, pagesText});
  if (files == 1) return pagesText;
  return Load(kStrTitleDocumentInactive, {filesText, pagesText});
}

void CConversionControl::UpdateTitle(const PdfStatusRecord* status) {
  HWND window = sheet_.GetSheetWindow();
  if (!window) return;
  // Without a status the bar keeps its present text and only the title changes, as after a pause
  // or stop.
  if (status) UpdateStatusBar(status);
  (void)SetWindowTextA(window, TitleText(status));
}

// The status poll comes here several times a second, so the parts are set again only when their
// number changes. The initial count of 0 makes the first call go through.
void CConversionControl::SetStatusPartCount(int count) {
  if (count == statusParts_) return;
  statusParts_ = count;
  sheet_.SetStatusParts(count);
}

void CConversionControl::UpdateStatusBar(const PdfStatusRecord* status) {
  const SheetViewState view = sheet_.GetViewState();
  const CString pageText = Load(kStrPageOfPages, {Number(view.page + 1), Number(view.pageCount)});
  const bool converting = status && (status->state == PdfStatusRunning || status->state == PdfStatusDone);
  const bool locked = converting && status->keyLength != 0;
  // Page, paper and zoom take the first three parts. A running or finished conversion adds
  // progress and PDF level, and a non-zero key length adds the icon part.
  SetStatusPartCount(!converting ? 3 : locked ? 6 : 5);
  sheet_.SetStatusText(0, CString(TEXT(" ")) + pageText);
  sheet_.SetStatusText(1, CString(TEXT(" ")) + view.paperName);
  sheet_.SetStatusText(2, CString(TEXT(" ")) + view.zoomText);
  if (!status) return;
  const WORD fixed = sheet_.GetFixedPdfLevel();
  // This stands before the return for states that are not converting, so a failed conversion's
  // level is compared too.
  if (fixed != 0 && status->reportedLevel > fixed) sheet_.UseAutomaticPdfLevel();
  if (!converting) return;
  // Stays empty while the total is unknown, which clears part 3 of an older percentage.
  CString done;
  if (ShowsProgress(status)) done.Format(TEXT(" %d%%"), Percent(*status));
  if (status->state == PdfStatusDone) done = CString(TEXT(" ")) + OutputSizeText(outputPath_);
  sheet_.SetStatusText(3, done);
  CString level;
  // The high byte is the major and the low byte the minor number: 0x0104 shows as "PDF 1.4".
  level.Format(TEXT(" PDF %d.%d"), status->reportedLevel >> 8, status->reportedLevel & 0xFF);
  sheet_.SetStatusText(4, level);
  if (locked) sheet_.SetStatusIcon(5, true);
}
