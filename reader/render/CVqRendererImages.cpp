// CVqRenderer: the image records (device bitmaps, DIBs, JPEG streams).
#include "reader/render/CVqRenderer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "codec/JpegDib.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/files.h"
#include "reader/render/Rop3.h"
#include "support/gdi/StretchDIBitsBanded.h"

namespace {

constexpr BYTE kRopSrcCopy = 0xCC;
constexpr BYTE kRopSrcAnd = 0x88;
constexpr BYTE kRopSrcPaint = 0xEE;
constexpr BYTE kRopMergePaint = 0xBB;
constexpr BYTE kRopPsdpxax = 0xB8;
constexpr COLORREF kWhite = 0xFFFFFF;

bool IsBlackEntry(const RGBQUAD& entry) {
  return entry.rgbBlue == 0 && entry.rgbGreen == 0 && entry.rgbRed == 0 && entry.rgbReserved == 0;
}
bool IsWhiteEntry(const RGBQUAD& entry) {
  return entry.rgbBlue == 0xFF && entry.rgbGreen == 0xFF && entry.rgbRed == 0xFF;
}

}  // namespace

short SRectWidth(const SRect& rect) { return static_cast<short>(rect.right - rect.left); }
short SRectHeight(const SRect& rect) { return static_cast<short>(rect.bottom - rect.top); }

RECT CVqRenderer::MapImageDestination(const SRect& destination) const {
  RECT rect{destination.left, destination.top, destination.right, destination.bottom};
  MapRect(&rect, TRUE);
  return rect;
}

HPALETTE CVqRenderer::PrepareStretch(WORD bitCount, BYTE* rop, OwnedPalette* halftone) {
  halftone->reset();
  if (dcKind_ != kDcMonoMemory) {
    SetStretchBltMode(targetDc_, bitCount == 1 ? BLACKONWHITE : COLORONCOLOR);
    return nullptr;
  }
  // Colour images are halftoned onto a one-bit bitmap: only a plain copy
  // keeps their tones.
  halftone->reset(CreateHalftonePalette(targetDc_));
  HPALETTE previous = nullptr;
  if (*halftone) {
    previous = SelectPalette(targetDc_, halftone->get(), FALSE);
    RealizePalette(targetDc_);
  }
  SetStretchBltMode(targetDc_, HALFTONE);
  SetBrushOrgEx(targetDc_, 0, 0, nullptr);
  if (bitCount != 1) *rop = kRopSrcCopy;
  return previous;
}

void CVqRenderer::EndStretch(HPALETTE previous, OwnedPalette* halftone) {
  if (!*halftone) return;
  SelectPalette(targetDc_, previous, FALSE);
  halftone->reset();
}

int CVqRenderer::DrawDeviceBitmap(DeviceBitmapRecord* bitmap) {
  if (!CVqPlayer::DrawDeviceBitmap(bitmap)) return 0;
  const ImagePlacement& at = bitmap->placement;
  const RECT destination = MapImageDestination(at.destination);
  BYTE rop = at.rop3;
  OwnedPalette halftone;
  HPALETTE previous = PrepareStretch(bitmap->bitsPixel, &rop, &halftone);
  // The record's bits stay in the record buffer: the native BITMAP points
  // at them, the file's 4-byte address slot is never written.
  BITMAP native{bitmap->type,   bitmap->width,     bitmap->height, bitmap->widthBytes,
                bitmap->planes, bitmap->bitsPixel, bitmap->bits};
  const OwnedBitmap made(CreateBitmapIndirect(&native));
  if (made) {
    const SelectedObject selected(bitmapDc_.get(), made.get());
    if (selected) {
      StretchBlt(targetDc_, destination.left, destination.top, destination.right - destination.left,
                 destination.bottom - destination.top, bitmapDc_.get(), at.source.left, at.source.top,
                 SRectWidth(at.source), SRectHeight(at.source), GetRop3Code(rop));
    }
  }
  EndStretch(previous, &halftone);
  return 1;
}

int CVqRenderer::DrawDib(DibRecord* dib) {
  if (!CVqPlayer::DrawDib(dib)) return 0;
  // Run-length bits that do not expand have been reported: the image is
  // left out and the page goes on.
  (void)DrawDibBody(dib->placement.rop3, dib->placement.source, dib->placement.destination, dib);
  return 1;
}

void CVqRenderer::SubstitutePostScriptRop(DibRecord* dib, BYTE* rop) const {
  if (!postScriptPassthrough_ || dib->header.biBitCount != 1 || dib->paletteBytes < 2 * sizeof(RGBQUAD)) return;
  BYTE* table = dib->dib + dib->header.biSize;
  RGBQUAD colours[2];
  std::memcpy(colours, table, sizeof colours);
  const RGBQUAD white{0xFF, 0xFF, 0xFF, 0};
  if (*rop == kRopSrcAnd) {
    if (!IsBlackEntry(colours[0]) || !IsBlackEntry(colours[1])) return;
    colours[0] = white;
    *rop = kRopSrcPaint;
  } else if (*rop == kRopPsdpxax) {
    COLORREF brush = 0;
    GetBrushColor(GetDrawState().fillBrush, &brush);
    const RGBQUAD oldColour0 = colours[0];
    colours[0] = RGBQUAD{GetBValue(brush), GetGValue(brush), GetRValue(brush), 0};
    if (brush == kWhite) {
      if (IsWhiteEntry(colours[1])) colours[1] = oldColour0;
      *rop = kRopMergePaint;
    } else {
      *rop = kRopSrcAnd;
    }
  } else {
    return;
  }
  std::memcpy(table, colours, sizeof colours);
}

int CVqRenderer::DrawDibBody(BYTE rop, const SRect& source, const SRect& destination, DibRecord* dib) {
  if (!dib->bits && !ExpandRleDib(dib)) return 0;
  const RECT mapped = MapImageDestination(destination);
  SubstitutePostScriptRop(dib, &rop);
  // The packed DIB lies in the record at any address, and a BITMAPINFO
  // (its header and colour table) is read as an aligned structure: a copy.
  const size_t infoBytes = size_t{dib->header.biSize} + dib->paletteBytes;
  std::vector<DWORD> info((infoBytes + sizeof(DWORD) - 1) / sizeof(DWORD));
  std::memcpy(info.data(), dib->dib, infoBytes);
  OwnedPalette halftone;
  HPALETTE previous = PrepareStretch(dib->header.biBitCount, &rop, &halftone);
  (void)StretchDIBitsBanded(targetDc_, mapped.left, mapped.top, mapped.right - mapped.left, mapped.bottom - mapped.top,
                            source.left, source.top, SRectWidth(source), SRectHeight(source), dib->bits,
                            reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, GetRop3Code(rop), 0);
  EndStretch(previous, &halftone);
  return 1;
}

int CVqRenderer::ReportUndecodedJpeg() {
  char text[96];
  DWORD at = 0;
  if (!Tell(&at, 0)) at = 0;
  std::snprintf(text, sizeof text, "the JPEG image before offset %08lx does not decode",
                static_cast<unsigned long>(at));
  ReportError(kErrorFormat, GetFileName(), text);
  return 1;
}

int CVqRenderer::DrawJpeg(const ImagePlacement* placement, DWORD unread) {
  if (!CVqPlayer::DrawJpeg(placement, unread)) return 0;
  // A limit of 0 would let the decoder read the records after this one.
  if (unread == 0) return ReportUndecodedJpeg();
  // The player reads ahead: the handle is put where the stream starts; the
  // player skips to the record's end by its own position afterwards.
  DWORD at = 0;
  if (!Tell(&at, 0) || !Seek(static_cast<LONG>(at), FILE_BEGIN)) return 0;
  BYTE* decoded = DecodeJpegToDib(GetFileHandle(), unread);
  if (!Seek(0, FILE_CURRENT)) {
    FreeJpegDib(decoded);
    return 0;
  }
  // A stream that does not decode leaves out its image, not the page.
  if (!decoded) return ReportUndecodedJpeg();
  const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(decoded);
  DibRecord dib{};
  dib.placement = *placement;
  dib.header = *header;
  dib.dib = decoded;
  dib.paletteBytes = header->biBitCount == 8 ? 256 * sizeof(RGBQUAD) : 0;
  dib.bits = decoded + header->biSize + dib.paletteBytes;
  const DWORD stride = ((static_cast<DWORD>(header->biWidth) * header->biBitCount + 31) / 32) * 4;
  dib.bitsSize = stride * static_cast<DWORD>(header->biHeight);
  dib.dibLength = header->biSize + dib.paletteBytes + dib.bitsSize;
  const int drawn = DrawDibBody(placement->rop3, placement->source, placement->destination, &dib);
  FreeJpegDib(decoded);
  return drawn;
}
