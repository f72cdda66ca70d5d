// CPdfFile, finishing a document: page tree, catalog, viewer preferences,
// open action, cross-reference table and trailer.
#include <cstring>

#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/PdfStrings.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "resources/vqxr132_ids.h"
#include "support/base/text/NumberText.h"
#include "support/system/ErrorReporter.h"

namespace {

constexpr int kKidsPerLine = 8;

}  // namespace

int CPdfFile::WritePageTree() {
  if (BeginObject(pagesObject_) < 0) return 0;
  if (!output_.Printf("<<\n/Type /Pages\n/Count %d\n/Kids [", pageCount_)) return 0;
  // Eight references a line; the bracket ends the last line (or the empty
  // list of a document without pages).
  for (int n = 0; n < pageCount_; ++n) {
    // The last page is tested first, so it gets no separator even when it fills a line. With 10
    // pages, n = 7 ends the first line, n = 8 is followed by a space and n = 9 by nothing; with 8
    // pages, n = 7 gets nothing instead of a line break.
    const char* end = n == pageCount_ - 1 ? "" : n % kKidsPerLine == kKidsPerLine - 1 ? "\n" : " ";
    if (!output_.Printf("%u 0 R%s", pageObjects_[static_cast<size_t>(n)], end)) return 0;
  }
  if (!output_.WriteString("]\n>>\n")) return 0;
  return EndObject();
}

// Null means there is no mode to name, and both callers then leave their entry out.
LPCSTR CPdfFile::PageModeName() const {
  switch (pageMode_) {
    case 1:
      return "UseOutlines";
    case 2:
      return "UseThumbs";
    case 3:
      return "UseOC";
    default:
      return nullptr;
  }
}

LPCSTR CPdfFile::PageLayoutName() const {
  // Kind 1 shows one page across and kind 2 shows two. Which side the first page takes matters
  // only for kind 2, and other kinds give null, so the catalog has no layout entry.
  if (layoutKind_ == 1) return continuous_ ? "OneColumn" : "SinglePage";
  if (layoutKind_ != 2) return nullptr;
  if (continuous_) return firstPageLeft_ ? "TwoColumnLeft" : "TwoColumnRight";
  return firstPageLeft_ ? "TwoPageLeft" : "TwoPageRight";
}

// The open action names a page object: a page beyond the document's last
// page stands for the last one.
int CPdfFile::OpenActionPageIndex() const {
  if (openPage_ < 0) return 0;
  // Without pages this gives -1, which is no valid index. WriteCatalog therefore takes an open
  // action object only when there is at least one page.
  return openPage_ < pageCount_ ? openPage_ : pageCount_ - 1;
}

CStringA CPdfFile::OpenActionDestination() const {
  // The value has two readings: for kinds 1 to 3, nonzero selects fitting to the bounding box of
  // the page's contents; for kind 4 it is a zoom percentage.
  const bool box = openActionValue_ != 0;
  switch (openActionKind_) {
    case 0:
      return "/XYZ null null null";
    case 1:
      return box ? "/FitBH null" : "/FitH null";
    case 2:
      return box ? "/FitBV null" : "/FitV null";
    case 3:
      return box ? "/FitB" : "/Fit";
    case 4: {
      char zoom[kPdfNumberTextSize];
      // PDF wants a factor, so 150 percent is written as 1.5. The nulls keep the reader's current
      // left and top position.
      return CStringA("/XYZ null null ") + FormatPdfNumber(openActionValue_ / 100.0, zoom, kPdfNumberTextSize);
    }
    default:
      return "";
  }
}

// The three results receive object numbers only for entries written here. The caller starts them
// at -1 and later writes just the objects the catalog refers to.
int CPdfFile::WriteCatalog(int* outlineRoot, int* viewerPrefs, int* openAction) {
  if (BeginObject(catalogObject_) < 0) return 0;
  if (!output_.Printf("<<\n/Type /Catalog\n/Pages %d 0 R\n", pagesObject_)) return 0;
  if (!outlines_.empty() && pageCount_ > 0) {
    *outlineRoot = ReserveObject();
    if (!output_.Printf("/Outlines %d 0 R\n", *outlineRoot)) return 0;
    // Set before PageModeName is called, here and later in WriteViewerPreferences, so a document
    // with outlines shows them whatever mode was chosen.
    pageMode_ = 1;
  }
  const LPCSTR mode = PageModeName();
  // Full screen takes the /PageMode entry; the mode it displaces is written as
  // /NonFullScreenPageMode in the viewer preferences.
  if (fullScreen_) {
    if (!output_.WriteString("/PageMode /FullScreen\n")) return 0;
  } else if (mode && !output_.Printf("/PageMode /%s\n", mode)) {
    return 0;
  }
  const LPCSTR layout = PageLayoutName();
  if (layout && !output_.Printf("/PageLayout /%s\n", layout)) return 0;
  *viewerPrefs = ReserveObject();
  if (!output_.Printf("/ViewerPreferences %d 0 R\n", *viewerPrefs)) return 0;
  // With 5 pages and kind 0, page index 3 needs an action, while 0 and 9 get none. With another
  // kind an action is written, and 9 is brought back to index 4.
  if (pageCount_ > 0 && ((openPage_ > 0 && openPage_ < pageCount_) || openActionKind_ != 0)) {
    *openAction = ReserveObject();
    if (!output_.Printf("/OpenAction %d 0 R\n", *openAction)) return 0;
  }
  return output_.WriteString(">>\n") && EndObject();
}

int CPdfFile::WriteViewerPreferences(int number) {
  if (BeginObject(number) < 0 || !output_.WriteString("<<\n/Type /ViewerPreferences\n")) return 0;
  const LPCSTR mode = PageModeName();
  if (fullScreen_ && mode && !output_.Printf("/NonFullScreenPageMode /%s\n", mode)) return 0;
  const struct {
    int on;
    const char* entry;
  } flags[] = {{displayDocTitle_, "/DisplayDocTitle true\n"}, {hideMenubar_, "/HideMenubar true\n"},
               {hideToolbar_, "/HideToolbar true\n"},         {hideWindowUI_, "/HideWindowUI true\n"},
               {centerWindow_, "/CenterWindow true\n"},       {fitWindow_, "/FitWindow true\n"}};
  for (const auto& flag : flags)
    if (flag.on && !output_.WriteString(flag.entry)) return 0;
  return output_.WriteString(">>\n") && EndObject();
}

int CPdfFile::WriteOpenAction(int number) {
  if (BeginObject(number) < 0) return 0;
  const CStringA destination = OpenActionDestination();
  if (!output_.Printf("<<\n/D [%u 0 R %s] /S /GoTo\n>>\n", pageObjects_[static_cast<size_t>(OpenActionPageIndex())],
                      destination.GetString()))
    return 0;
  return EndObject();
}

int CPdfFile::WriteCrossReference() {
  // Entries must be exactly 20 bytes, including the two-byte line end, because readers find an
  // object by multiplying its number. Entry 0 heads the list of free objects, with generation
  // 65535.
  if (!output_.Printf("xref\n0 %d\n%010u %05d %c\r\n", nextObject_, 0u, 65535, 'f')) return 0;
  for (int n = 1; n < nextObject_; ++n)
    if (!output_.Printf("%010u %05d %c\r\n", GetObjectOffset(n), 0, 'n')) return 0;
  return 1;
}

int CPdfFile::WriteTrailer(DWORD xrefPosition, int encryptObject) {
  // The identifier appears twice: the first is permanent, the second changes with updates, and in
  // a newly written file they are equal.
  const CStringA id = MakePdfHexString(documentId_, sizeof documentId_);
  if (!output_.Printf("trailer\n<<\n/Size %d\n/Info %d 0 R\n/Root %d 0 R\n/ID [%s%s]\n", nextObject_, infoObject_,
                      catalogObject_, id.GetString(), id.GetString()))
    return 0;
  if (encryptObject > 0 && !output_.Printf("/Encrypt %d 0 R\n", encryptObject)) return 0;
  return output_.Printf(">>\nstartxref\n%u\n%%%%EOF\n", xrefPosition) ? 1 : 0;
}

int CPdfFile::Finish(ProgressFunction progress, void* context) {
  progress_ = progress;
  progressContext_ = context;
  progressStep_ = 0;
  progressSteps_ = static_cast<DWORD>(GetFontCount()) + 1;
  int outlineRoot = -1, viewerPrefs = -1, openAction = -1, encryptObject = -1;
  bool done = LandHandedContent() && StepProgress() && WriteFonts() && WritePageTree() &&
              WriteCatalog(&outlineRoot, &viewerPrefs, &openAction);
  done = done && (outlineRoot < 0 || WriteOutlines(outlineRoot)) && WriteViewerPreferences(viewerPrefs) &&
         (openAction < 0 || WriteOpenAction(openAction));
  // This reservation must precede the cross-reference table, since the table and /Size both use
  // nextObject_. Without a key the number stays -1 and the trailer omits /Encrypt.
  if (done && keyLength_) {
    encryptObject = ReserveObject();
    done = WriteEncryptionDictionary(encryptObject);
  }
  // Taken before the table is written, because startxref must give the offset of the xref keyword.
  const DWORD xrefPosition = output_.GetPosition();
  done = done && WriteCrossReference() && WriteTrailer(xrefPosition, encryptObject) && StepProgress();
  // Close stands first so that it runs even after an earlier failure, and its own failure keeps
  // the file from being moved to the target name.
  done = output_.Close() && done;
  // Complete: the document takes its name, replacing an earlier file.
  if (done && !MoveFileEx(output_.GetPath(), target_, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Showing the message may change the last error, so the code from the move is saved and put
    // back afterwards.
    const DWORD error = GetLastError();
    ShowMessageById(kStrFileCreateFailed, {target_.GetString(), GetLastErrorText()});
    SetLastError(error);
    done = false;
  }
  (void)tempFile_.CloseAndDelete(true);  // quiet: a leftover is only a temporary file
  nesting_ = 0;
  progress_ = nullptr;
  return done ? 1 : 0;
}
