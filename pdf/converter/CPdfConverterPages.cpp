// The converter's pages and images.
#include "pdf/converter/CPdfConverter.h"

#include <cstring>

#include "platform/gdi/bitmap.h"
#include "platform/kernel/files.h"
#include "support/base/MallocPtr.h"
#include "support/gdi/BitmapTools.h"
#include "support/gdi/dib/DibReduction.h"

namespace {

RECT RectOf(const SRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

RGBQUAD Quad(COLORREF colour) {
  RGBQUAD quad;
  quad.rgbBlue = GetBValue(colour);
  quad.rgbGreen = GetGValue(colour);
  quad.rgbRed = GetRValue(colour);
  quad.rgbReserved = 0;
  return quad;
}

// The record of `dib` with the packed DIB that ReduceDibBitDepth made (a
// 40-byte header, a palette of 2^depth entries up to 8 bits, the bits).
DibRecord ReducedDibRecord(const DibRecord& dib, BYTE* packed, DWORD packedSize) {
  DibRecord reduced = dib;
  std::memcpy(&reduced.header, packed, sizeof reduced.header);
  const WORD depth = reduced.header.biBitCount;
  reduced.dib = packed;
  reduced.dibLength = packedSize;
  reduced.paletteBytes = depth <= 8 ? static_cast<DWORD>(sizeof(RGBQUAD)) << depth : 0;
  reduced.bits = packed + reduced.header.biSize + reduced.paletteBytes;
  reduced.bitsSize = packedSize - reduced.header.biSize - reduced.paletteBytes;
  return reduced;
}

}  // namespace

// --- Pages ------------------------------------------------------------------------

int CPdfConverter::StartPage(const BYTE* pageStart) {
  // A page start inside a page (a damaged or hostile job) ends the open
  // page first, so that each PDF page is whole.
  if (pageOpen_ && !EndPage()) return 0;
  clipState_ = 0;
  if (!CVqPlayer::StartPage(pageStart)) return 0;
  const int page = GetPageCounter();
  RECT paper = {};
  RECT printable = {};
  GetPaperRect(page, &paper);
  GetPageRect(page, &printable);
  if (!writer_.StartPage(paper, printable, GetResolution())) return 0;
  pageOpen_ = true;
  // The writer starts a page with the PDF's defaults; the player's differ
  // (round caps and joins, a white fill brush).
  DrawState defaults = PageDefaultDrawState();
  defaults.mask = kStateEndCap | kStateLineJoin | kStateMiterLimit | kStatePenWidth | kStatePenBrush | kStateLineStyle |
                  kStateFillBrush;
  WriteDrawState(&defaults);
  bookmarks_.StartPage();
  headingLevel_ = 0;
  if (jobBookmarkPending_) {
    jobBookmarkPending_ = 0;
    if (!bookmarks_.AddCandidate(CurrentSource(), 0, 0, GetJobName(), nullptr)) return 0;
  }
  return 1;
}

int CPdfConverter::EndPage() {
  if (!CVqPlayer::EndPage()) return 0;
  // A page end without its start has nothing to end.
  if (!pageOpen_) return 1;
  pageOpen_ = false;
  if (!bookmarks_.PlacePageCandidates()) return 0;
  if (!writer_.EndPage()) return 0;
  const int colourClass = writer_.GetColorClass();
  if (colourClass >= 0 && colourClass < 3) ++pageCounters_[colourClass];
  return 1;
}

// --- Images ----------------------------------------------------------------------------
//
// An image that cannot be written (its record does not hold what it
// claims, bits that do not expand, a JPEG stream that does not decode, a
// failed write) fails its record and with it the conversion: the writer
// has reported why.

int CPdfConverter::DrawDeviceBitmap(DeviceBitmapRecord* bitmap) {
  if (!FlushPendingClip()) return 0;
  const TextState& text = GetTextState();
  const RGBQUAD palette[2] = {Quad(text.textColour), Quad(text.backgroundColour)};
  const ImagePlacement& at = bitmap->placement;
  return writer_.DrawDeviceBitmap(at.rop3, RectOf(at.source), RectOf(at.destination), bitmap,
                                  bitmap->bitsPixel == 1 ? palette : nullptr);
}

int CPdfConverter::DrawDib(DibRecord* dib) {
  if (!FlushPendingClip()) return 0;
  const LONG compression = static_cast<LONG>(dib->header.biCompression);
  // Bits that do not expand have been reported.
  if ((compression == BI_RLE8 || compression == BI_RLE4) && !ExpandRleDib(dib)) return 0;
  // The writer takes palette entry 0 of a two-colour image as its dark one.
  if (dib->header.biBitCount == 1 && dib->paletteBytes >= 8) {
    const BYTE* entry0 = dib->dib + dib->header.biSize;
    if (entry0[0] == 0xFF && entry0[1] == 0xFF && entry0[2] == 0xFF) (void)InvertMonoDib(dib->dib, dib->dibLength);
  }
  // A 16-bit image goes at the smallest depth that holds its colours: the
  // writer would otherwise widen it to 24 bits.
  if (dib->header.biBitCount == 16 && dib->header.biCompression == BI_RGB && dib->bits != nullptr) {
    COLORREF colours[kDibColorListSize];
    BYTE* reduced = nullptr;
    DWORD reducedSize = 0;
    if (ReduceDibBitDepth(&dib->header, dib->bits, dib->bitsSize, colours, &reduced, &reducedSize)) {
      const MallocPtr<BYTE> owned(reduced);
      DibRecord copy = ReducedDibRecord(*dib, reduced, reducedSize);
      return writer_.DrawDib(copy.placement.rop3, RectOf(copy.placement.destination), &copy);
    }
  }
  return writer_.DrawDib(dib->placement.rop3, RectOf(dib->placement.destination), dib);
}

int CPdfConverter::DrawJpeg(const ImagePlacement* placement, DWORD unread) {
  if (!FlushPendingClip()) return 0;
  // The player reads ahead: the handle's pointer is put where the stream
  // starts, and the player takes the pointer back from the handle after the
  // writer read the stream through it.
  DWORD at = 0;
  if (!Tell(&at, 0) || !Seek(static_cast<LONG>(at), FILE_BEGIN)) return 0;
  const int drawn = writer_.DrawJpeg(placement->rop3, RectOf(placement->destination), GetFileHandle(), unread);
  if (!Seek(0, FILE_CURRENT) || !drawn) return 0;
  // Nothing of the record is left to read.
  record_.remaining = 0;
  return 1;
}
