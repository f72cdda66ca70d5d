// CPdfFile, page level: starting a page and its content stream, device to
// point transforms, and the page object with its resources at the end.
#include <algorithm>
#include <vector>

#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/CPdfFont.h"
#include "platform/kernel/files.h"
#include "support/base/text/NumberText.h"
#include "support/system/ErrorReporter.h"

namespace {

// Opens a page's content stream, converts device units to points, and at the page's end writes the
// page object, its images and its links. When the stream hands its data to contentDeflater_, the
// compressed size is not known yet, so the output that follows is held in memory. The next EndPage
// lands the compressed data first, moves the recorded offsets of the held objects by its size and
// then releases the held bytes. A page thus may stay unfinished in the output until a later call
// to LandHandedContent. StartPage must come before drawing, since the transforms use its paper,
// page and resolution.
constexpr char kContentFilters[] = "/FlateDecode";

}  // namespace

int CPdfFile::StartPage(const RECT& paper, const RECT& page, WORD resolution) {
  // At 72 units per inch one unit is one point; a zero would otherwise be a divisor here and in
  // DeviceToPoints.
  if (resolution == 0) resolution = 72;
  // Whole points: the media box is the paper in integer arithmetic.
  pageBox_[0] = static_cast<double>(paper.left * 72 / resolution);
  pageBox_[1] = static_cast<double>(paper.top * 72 / resolution);
  pageBox_[2] = static_cast<double>(paper.right * 72 / resolution);
  // A bottom of 3507 at 300 units per inch is 841.68 points and is cut to 841.
  pageBox_[3] = static_cast<double>(paper.bottom * 72 / resolution);
  paper_ = paper;
  page_ = page;
  resolution_ = resolution;
  pageFonts_.clear();
  pageLinks_.clear();
  return BeginPageContent();
}

int CPdfFile::BeginPageContent() {
  contentObject_ = ReserveObject();
  lengthObject_ = ReserveObject();
  pageObject_ = ReserveObject();
  // The page's slot exists from here on, while pageCount_ grows only in EndPage; AddOutline relies
  // on this to accept the open page as started.
  pageObjects_.resize(static_cast<size_t>(pageCount_) + 1);
  pageObjects_[static_cast<size_t>(pageCount_)] = static_cast<DWORD>(pageObject_);
  pageBoxes_.resize(4 * (static_cast<size_t>(pageCount_) + 1));
  std::copy(pageBox_, pageBox_ + 4, pageBoxes_.begin() + 4 * pageCount_);

  // A page's content begins with the default graphics state, so nothing recorded for the previous
  // page may carry over.
  wanted_.Reset();
  written_.Reset();
  saveDepth_ = 0;
  clipPathPending_ = false;
  tempFileObjects_.clear();
  pageImages_.clear();
  procSet_ = kProcSetPdf;
  colorClass_ = 0;
  ++nesting_;
  if (BeginObject(contentObject_) < 0) return 0;
  return outputStream_.Begin(true, lengthObject_, 0, kContentFilters);
}

// Four numbers per page, null for a page that has not started. The pointer goes stale when
// BeginPageContent grows the array.
const double* CPdfFile::GetPageBox(int pageIndex) const {
  if (pageIndex < 0 || 4 * static_cast<size_t>(pageIndex) >= pageBoxes_.size()) return nullptr;
  return &pageBoxes_[4 * static_cast<size_t>(pageIndex)];
}

double CPdfFile::DeviceToPoints(int value) const { return value * 72.0 / resolution_; }

// y is flipped at the media box's top edge, the paper height cut to whole
// points, so that what is drawn at the top of the paper sits at the top of
// the page.
void CPdfFile::DevicePointToPdf(POINT point, double* x, double* y) const {
  *x = DeviceToPoints(point.x + page_.left);
  *y = pageBox_[3] - DeviceToPoints(page_.top + point.y);
}

// Because y is flipped, the upper edge of the rectangle yields the larger y: box[1] is normally
// above box[3], and callers sort the edges themselves.
void CPdfFile::DeviceRectToPdf(const RECT& rect, double box[4]) const {
  DevicePointToPdf(POINT{rect.left, rect.top}, &box[0], &box[1]);
  DevicePointToPdf(POINT{rect.right, rect.bottom}, &box[2], &box[3]);
}

int CPdfFile::WritePageObject(int* annotsObject) {
  char numbers[4][kPdfNumberTextSize];
  for (int n = 0; n < 4; ++n) FormatPdfNumber(pageBox_[n], numbers[n], kPdfNumberTextSize);
  if (BeginObject(pageObject_) < 0) return 0;
  if (!output_.Printf("<<\n/Type /Page\n/Parent %d 0 R\n/MediaBox [%s %s %s %s]\n/Resources\n<<\n/ProcSet [",
                      pagesObject_, numbers[0], numbers[1], numbers[2], numbers[3]))
    return 0;
  static const struct {
    DWORD bit;
    const char* name;
  } kProcSets[] = {{kProcSetPdf, "/PDF"},
                   {kProcSetText, "/Text"},
                   {kProcSetImageB, "/ImageB"},
                   {kProcSetImageC, "/ImageC"},
                   {kProcSetImageI, "/ImageI"}};
  for (const auto& procSet : kProcSets)
    if ((procSet_ & procSet.bit) && !output_.WriteString(procSet.name)) return 0;
  if (!output_.WriteString("]\n") || !WritePageFonts()) return 0;
  if (!pageImages_.empty()) {
    std::sort(pageImages_.begin(), pageImages_.end());
    if (!output_.WriteString("/XObject\n<<\n")) return 0;
    // Image names count from 1 and the array from 0, so /im1 is imageObjects_[0].
    for (int image : pageImages_)
      if (!output_.Printf("/im%d %d 0 R\n", image, imageObjects_[static_cast<size_t>(image) - 1])) return 0;
    if (!output_.WriteString(">>\n")) return 0;
  }
  if (!output_.Printf(">>\n/Contents %d 0 R\n", contentObject_)) return 0;
  *annotsObject = -1;
  // Only the number is taken here, as the array cannot be written inside the open page object;
  // WritePageLinks writes it later. Without links the -1 stays, and WritePageLinks returns before
  // using it.
  if (!pageLinks_.empty()) {
    *annotsObject = ReserveObject();
    if (!output_.Printf("/Annots %d 0 R\n", *annotsObject)) return 0;
  }
  return output_.WriteString(">>\n") && EndObject() ? 1 : 0;
}

// The /Font resources: each font or sub-font takes its object number at its
// first reference.
int CPdfFile::WritePageFonts() {
  if (pageFonts_.empty()) return 1;
  std::sort(pageFonts_.begin(), pageFonts_.end());
  if (!output_.WriteString("/Font\n<<\n")) return 0;
  for (DWORD entry : pageFonts_) {
    CPdfFont* font = GetFont(static_cast<int>(entry >> 16));
    // The high word is the font's index and the low word the sub-font, where 0xFFFF becomes -1 for
    // the font itself: 0x0002FFFF is /F3 and 0x00020001 is /F3+2.
    const int subFont = static_cast<SHORT>(entry & 0xFFFF);
    if (font == nullptr || subFont >= font->GetSynthFontCount()) continue;
    const int fontNumber = static_cast<int>(entry >> 16) + 1;
    if (subFont < 0) {
      if (font->ObjectNumber == 0) font->ObjectNumber = ReserveObject();
      if (!output_.Printf("/F%d %d 0 R\n", fontNumber, font->ObjectNumber)) return 0;
    } else {
      CSynthPdfFont* sub = font->GetSynthFont(subFont);
      if (sub->ObjectNumber == 0) sub->ObjectNumber = ReserveObject();
      if (!output_.Printf("/F%d+%d %d 0 R\n", fontNumber, subFont + 1, sub->ObjectNumber)) return 0;
    }
  }
  return output_.WriteString(">>\n") ? 1 : 0;
}

// The image objects of the page were written to the temporary file while
// the content stream was open; they follow the page object in the output.
int CPdfFile::AppendTempFile() {
  if (tempFileObjects_.empty()) return 1;
  // Offsets of the image objects count from the start of the temporary file, so the position must
  // be read before copying: an object at 120 copied to 5000 ends up at 5120.
  const DWORD base = output_.GetPosition();
  DWORD size = 0;
  HANDLE temp = tempFile_.GetFlushedHandle();
  if (!temp || !tempFile_.GetSize(&size)) return 0;
  if (output_.IsHolding()) {
    // Held in memory with the rest of the page.
    std::vector<BYTE> images(size);
    if (!tempFile_.Seek(0, FILE_BEGIN) || !tempFile_.Read(images.data(), size) || !output_.Write(images.data(), size))
      return 0;
    // This position is itself provisional during a hold, so LandHandedContent has to move these
    // objects once more.
    heldObjects_.insert(heldObjects_.end(), tempFileObjects_.begin(), tempFileObjects_.end());
  } else if (!output_.CopyFromHandle(temp, 0, size)) {
    return 0;
  }
  // Emptied so that the next page's images again start at offset zero.
  if (!tempFile_.Truncate()) return 0;
  for (int number : tempFileObjects_) offsets_[static_cast<size_t>(number)] += base;
  tempFileObjects_.clear();
  return 1;
}

int CPdfFile::EndPageContent() {
  const CStringA key = GetObjectKey(contentObject_);
  const BYTE* keyBytes = key.IsEmpty() ? nullptr : reinterpret_cast<const BYTE*>(key.GetString());
  bool handed = false;
  if (!outputStream_.HandOverData(contentDeflater_, &handed)) return 0;
  if (!handed) return outputStream_.End(0, keyBytes, key.GetLength());
  if (!output_.BeginHold()) {
    DropHandedContent();
    return 0;
  }
  // The next page's BeginPageContent overwrites lengthObject_ and contentObject_ before this data
  // lands, so its length object and key are kept apart.
  handedLengthObject_ = lengthObject_;
  handedKey_ = key;
  return 1;
}

int CPdfFile::LandHandedContent() {
  if (!contentDeflater_.IsBusy()) return 1;
  const BYTE* data = nullptr;
  DWORD size = 0;
  const bool deflated = contentDeflater_.Finish(&data, &size);
  std::vector<BYTE> held;
  output_.EndHold(&held);
  // The hold has already ended at this point, so a failure drops the held bytes but does not leave
  // the output holding.
  if (!deflated) {
    heldObjects_.clear();
    ShowInternalError("CPdfFile::EndPage: deflating the page's content failed");
    return 0;
  }
  // What was held was counted from where the content's data began.
  const DWORD holdStart = output_.GetPosition();
  const BYTE* keyBytes = handedKey_.IsEmpty() ? nullptr : reinterpret_cast<const BYTE*>(handedKey_.GetString());
  if (!outputStream_.WriteHandedEnd(handedLengthObject_, data, size, keyBytes, handedKey_.GetLength())) {
    heldObjects_.clear();
    return 0;
  }
  // The landed data pushes everything held back by its full size: with 1500 bytes written, an
  // object recorded at 9040 belongs at 10540.
  const DWORD shift = output_.GetPosition() - holdStart;
  for (int number : heldObjects_) offsets_[static_cast<size_t>(number)] += shift;
  heldObjects_.clear();
  // The stream of the page now ending was begun during the hold, so its recorded positions move as
  // well.
  outputStream_.Relocate(shift);
  return output_.Write(held.data(), static_cast<DWORD>(held.size())) ? 1 : 0;
}

void CPdfFile::DropHandedContent() {
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (contentDeflater_.IsBusy()) (void)contentDeflater_.Finish(&data, &size);
  std::vector<BYTE> held;
  output_.EndHold(&held);
  heldObjects_.clear();
}

int CPdfFile::EndPage() {
  if (!EndText(true)) return 0;
  // Saves still open are closed inside the content stream, so that saves and restores balance on
  // every page.
  while (saveDepth_ > 0)
    if (!RestoreState()) return 0;
  // The previous page's data must land first, since there is a single deflater and a single hold
  // to hand this page's content to.
  if (!LandHandedContent() || !EndPageContent()) return 0;
  int annotsObject = -1;
  if (!WritePageObject(&annotsObject) || !AppendTempFile() || !WritePageLinks(annotsObject)) return 0;
  ++pageCount_;
  --nesting_;
  return 1;
}
