/*
 * Turns the bitmap calls of the graphics engine into image records in the job stream. Each Drv
 * entry point checks its device and, inside RunHook, reduces its call to a source, a target and a
 * raster operation for RecordBlit; a DrvBitBlt that does not draw from a source becomes a
 * rectangle fill instead. RecordBlit cuts the rectangles to the source surface and captures the
 * pixels, then WriteImageRecord writes clip and brush colour ahead of the image and chooses JPEG,
 * run-length or plain storage. The size of a compressed record is known only after encoding, so
 * its size field is patched once the body is in the stream.
 */
#include "driver/graphics/BitmapRecords.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "codec/JpegEncode.h"
#include "driver/graphics/Brushes.h"
#include "driver/graphics/DocumentLifecycle.h"
#include "driver/graphics/PathRecording.h"
#include "driver/graphics/RectFill.h"
#include "driver/graphics/RleEncoder.h"
#include "driver/graphics/RopHelpers.h"
#include "formats/spool/ImageRecords.h"

namespace {

constexpr BYTE kRopLeaveDestination = 0xAA;
// A ROP4 carries one ternary code for the foreground and one for the background of a mask; both
// are source copy here.
constexpr ROP4 kRopSourceCopy = 0xCCCC;
constexpr ULONG kEraseToWhite = 0xFFFFFFFF;
// Where biSizeImage stands behind the size field of an image record.
constexpr DWORD kSizeImageBehindSizeField =
    sizeof(DWORD) + kImagePlacementSize + offsetof(BITMAPINFOHEADER, biSizeImage);

using Placement = BYTE[kImagePlacementSize];

// Coordinates as the placement holds them: clamped, in the call's order.
void PutRect(BYTE* at, const RECTL& rect) {
  const LONG values[] = {rect.left, rect.top, rect.right, rect.bottom};
  for (LONG value : values) {
    // Clamped before the cast, which alone would turn 40000 into -25536 and throw the image to the
    // other side of the page; clamped it becomes 32767.
    const SHORT clamped = static_cast<SHORT>(std::clamp<LONG>(value, -32768, 32767));
    std::memcpy(at, &clamped, sizeof clamped);
    at += sizeof clamped;
  }
}

// Fits the writer to the encoder's callback; `writer` must be the CRecordWriter that
// WriteJpegRecord puts into the sink.
bool WriteToStream(void* writer, const BYTE* data, DWORD length) {
  return static_cast<CRecordWriter*>(writer)->StreamWrite(data, length) != FALSE;
}

BOOL WriteJpegRecord(DriverPdev& pdev, const Placement placement, const CapturedImage& image) {
  CRecordWriter& writer = pdev.Writer();
  DWORD sizeOffset = 0;
  if (!writer.RecordBeginCompressed(OpJpeg, kCodecStored, &sizeOffset) ||
      !writer.StreamWrite(placement, kImagePlacementSize)) {
    return FALSE;
  }
  // The encoder's bytes join the stream as any body does, into a job file
  // or into the print job.
  const WORD quality = pdev.devMode.priv.JpegQuality;
  DWORD jpegSize = 0;
  // A quality of zero in the device mode is replaced by the default.
  const BOOL encoded =
      EncodeJpegImage(reinterpret_cast<const BYTE*>(&image.header), image.bits,
                      quality != 0 ? quality : kDefaultJpegQuality, JpegSink{WriteToStream, &writer}, &jpegSize);
  // The second test keeps the sum below from wrapping in 32 bits. The record's beginning is
  // already in the stream with no final size, so a failure here marks the whole writer as failed
  // instead of only returning.
  if (!encoded || jpegSize > 0xFFFFFFFFu - kImagePlacementSize) {
    writer.SetFailed();
    return FALSE;
  }
  const DWORD recordSize = jpegSize + kImagePlacementSize;
  StreamStatistics& statistics = writer.Statistics();
  statistics.largestRecord = std::max(statistics.largestRecord, recordSize);
  return writer.PatchDword(sizeOffset, recordSize);
}

BOOL WriteRleRecord(DriverPdev& pdev, const Placement placement, const CapturedImage& image, DWORD fullSize) {
  CRecordWriter& writer = pdev.Writer();
  // Anything that is not 8 bits is encoded as 4 bits, so the caller must pass only these two
  // depths.
  const bool rle8 = image.header.biBitCount == 8;
  // A copy, because the stored header must name the run-length format while the captured image
  // keeps describing its uncompressed pixels.
  BITMAPINFOHEADER header = image.header;
  header.biCompression = rle8 ? BI_RLE8 : BI_RLE4;
  const DWORD colorBytes = ColorTableEntries(header) * sizeof(RGBQUAD);
  DWORD sizeOffset = 0;
  if (!writer.RecordBeginCompressed(OpDib, kCodecStored, &sizeOffset) ||
      !writer.StreamWrite(placement, kImagePlacementSize) || !writer.StreamWrite(&header, sizeof header) ||
      !writer.StreamWrite(image.colors, colorBytes)) {
    return FALSE;
  }
  const DWORD width = static_cast<DWORD>(header.biWidth);
  const DWORD stride = DibStride(header.biWidth, header.biBitCount);
  // Taken from the untouched header: this is the amount of pixel data the encoder reads, not the
  // amount it writes.
  const DWORD imageBytes = ImageBytes(image.header);
  StreamRleOutput out(writer);
  const BOOL encoded = rle8 ? EncodeRle8(image.bits, imageBytes, width, stride, out)
                            : EncodeRle4(image.bits, imageBytes, width, stride, out);
  const DWORD fixedPart = kImagePlacementSize + sizeof header + colorBytes;
  // As for JPEG, the total must fit 32 bits, and a record left half written fails the writer.
  if (!encoded || out.Count() > 0xFFFFFFFFu - fixedPart) {
    writer.SetFailed();
    return FALSE;
  }
  const DWORD recordSize = fixedPart + out.Count();
  StreamStatistics& statistics = writer.Statistics();
  // The uncompressed size counts as well, even when the stored record is smaller; the JPEG path
  // counts only what it stored.
  statistics.largestRecord = std::max({statistics.largestRecord, recordSize, fullSize});
  // Two values depend on the encoded length: the record's size field, and biSizeImage, which lies
  // behind that field, the placement and the first 20 bytes of the bitmap header.
  return writer.PatchDword(sizeOffset, recordSize) &&
         writer.PatchDword(sizeOffset + kSizeImageBehindSizeField, out.Count());
}

// Nothing is encoded, so the size is announced at the start and needs no patch. The parts written
// here must add up to `fullSize` as WriteImageRecord computes it: placement, header, colour table
// and pixels.
BOOL WritePlainDib(DriverPdev& pdev, const Placement placement, const CapturedImage& image, DWORD fullSize) {
  CRecordWriter& writer = pdev.Writer();
  return writer.RecordBegin(OpDib, fullSize, false) && writer.StreamWrite(placement, kImagePlacementSize) &&
         writer.StreamWrite(&image.header, sizeof image.header) &&
         writer.StreamWrite(image.colors, ColorTableEntries(image.header) * sizeof(RGBQUAD)) &&
         writer.StreamWriteData(image.bits, ImageBytes(image.header), image.owned) && writer.RecordFinish();
}

// Orders the source rectangle (turning the target with it, so that a
// mirror stays in the target) and cuts it to the surface, the target in
// proportion; false when nothing of the source is left.
bool FitToSurface(const SIZEL& size, RECTL* source, RECTL* target) {
  // A source from 10 to 0 drawn on a target from 0 to 100 becomes 0 to 10 on 100 to 0, which is
  // the same mirror.
  if (source->left > source->right) {
    std::swap(source->left, source->right);
    std::swap(target->left, target->right);
  }
  if (source->top > source->bottom) {
    std::swap(source->top, source->bottom);
    std::swap(target->top, target->bottom);
  }
  const RECTL cut = {std::max<LONG>(source->left, 0), std::max<LONG>(source->top, 0),
                     std::min<LONG>(source->right, size.cx), std::min<LONG>(source->bottom, size.cy)};
  // This also turns away a source without width or height, so the divisions in `map` never meet a
  // zero divisor.
  if (cut.left >= cut.right || cut.top >= cut.bottom) return false;
  // Linear mapping with 64-bit products. For a source from -10 to 90 on a target from 0 to 200 and
  // a surface 50 wide, the cut is 0 to 50 and the target becomes 20 to 120.
  const auto map = [](LONG value, LONG from, LONG fromEnd, LONG to, LONG toEnd) {
    return static_cast<LONG>(to + static_cast<LONGLONG>(value - from) * (static_cast<LONGLONG>(toEnd) - to) /
                                      (static_cast<LONGLONG>(fromEnd) - from));
  };
  // All four edges are computed from the uncut rectangles, so neither may be overwritten before
  // this is complete.
  const RECTL fitted = {map(cut.left, source->left, source->right, target->left, target->right),
                        map(cut.top, source->top, source->bottom, target->top, target->bottom),
                        map(cut.right, source->left, source->right, target->left, target->right),
                        map(cut.bottom, source->top, source->bottom, target->top, target->bottom)};
  *source = cut;
  *target = fitted;
  return true;
}

// The source rectangle of an unstretched blit: at `origin`, as large as
// the target.
RECTL SourceOfSize(const POINTL& origin, const RECTL& target) {
  // A reversed target gives an equally reversed source; FitToSurface then turns both, and no
  // mirror arises.
  return {origin.x, origin.y, origin.x + (target.right - target.left), origin.y + (target.bottom - target.top)};
}

}  // namespace

BOOL WriteImageRecord(DriverPdev& pdev, CLIPOBJ* clip, DWORD brushColor, ROP4 rop, const RECTL& source,
                      const RECTL& target, const CapturedImage& image) {
  const SRect bounds = RecordRect(target);
  // Clip and brush colour go into the stream before the image record, because they are the state
  // it is drawn with.
  if (!SelectClip(pdev, clip, &bounds)) return FALSE;
  DrawStateValues state;
  state.brushColor = brushColor;
  if (!WritePenState(pdev, kDrawStateBrushColor, state)) return FALSE;

  const BITMAPINFOHEADER& header = image.header;
  const DWORD imageBytes = ImageBytes(header);
  const DWORD fullSize = sizeof header + ColorTableEntries(header) * sizeof(RGBQUAD) + imageBytes + kImagePlacementSize;
  Placement placement;
  // Only the low byte, the foreground's ternary code, is stored.
  placement[0] = static_cast<BYTE>(rop);
  PutRect(placement + 1, source);
  PutRect(placement + 1 + sizeof(SRect), target);

  const WORD compression = pdev.devMode.priv.Compression;
  const bool uncompressed = header.biCompression == BI_RGB;
  BOOL written = FALSE;
  // JPEG is tried first: with both methods enabled, a large 8-bit image with an identity grey
  // palette becomes JPEG, not run-length. Images too small or narrow for either, and those already
  // compressed, are written as they are.
  if (uncompressed && (header.biBitCount == 24 || HasIdentityGreyPalette(image)) && imageBytes >= kJpegMinImageBytes &&
      (compression & XDMC_JPEG) != 0) {
    written = WriteJpegRecord(pdev, placement, image);
  } else if (uncompressed && (compression & XDMC_RLE) != 0 &&
             ((header.biBitCount == 8 && header.biWidth > kRle8WidestPlain) ||
              (header.biBitCount == 4 && header.biWidth > kRle4WidestPlain))) {
    written = WriteRleRecord(pdev, placement, image, fullSize);
  } else {
    written = WritePlainDib(pdev, placement, image, fullSize);
  }
  if (!written) return FALSE;
  // The page's bounds grow only after the record was written whole.
  AccumulateBounds(pdev, bounds);
  return TRUE;
}

BOOL RecordBlit(DriverPdev& pdev, CLIPOBJ* clip, BRUSHOBJ* brush, SURFOBJ* source, XLATEOBJ* xlate,
                const RECTL& sourceRect, const RECTL& targetRect, ROP4 rop) {
  const DWORD brushColor = BrushToColor(pdev, brush);
  if (source == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL from = sourceRect, to = targetRect;
  // Nothing left to draw counts as success, so the engine sees no error for a source rectangle
  // wholly off its surface.
  if (!FitToSurface(source->sizlBitmap, &from, &to)) return TRUE;
  // The resolution at which the source appears on the page needs a width.
  const LONGLONG targetWidth = std::abs(static_cast<LONGLONG>(to.right) - to.left);
  // Cutting and rounding can shrink the target to nothing; leaving here also protects the division
  // below.
  if (targetWidth == 0 || to.top == to.bottom) return TRUE;
  // With a device resolution of 600, 600 source pixels across 1200 device units appear at 300. The
  // value is handed to CaptureBitmap, capped to what a ULONG holds.
  const LONGLONG resolution = static_cast<LONGLONG>(from.right - from.left) * PdevResolution(pdev) / targetWidth;
  CapturedImage image;
  if (!CaptureBitmap(pdev, source, xlate, &from, static_cast<ULONG>(std::min<LONGLONG>(resolution, 0xFFFFFFFF)),
                     &image)) {
    return FALSE;
  }
  DocumentState& document = *pdev.document;
  // Marks the open page when the raster operation mixes in what is already drawn; the mark is set
  // before the record is written and stays if writing fails.
  if (RopUsesDestination(rop) && document.openPage != nullptr) document.openPage->flags |= kPageReadsDestination;
  return WriteImageRecord(pdev, clip, brushColor, rop, from, to, image);
}

extern "C" BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* /*psoMask*/, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          RECTL* prclTrg, POINTL* pptlSrc, POINTL* /*pptlMask*/, BRUSHOBJ* pbo, POINTL* /*pptlBrush*/,
                          ROP4 rop4) {
  const BYTE rop3 = static_cast<BYTE>(rop4);
  // This operation changes no pixel, so it succeeds before the device is even looked up.
  if (rop3 == kRopLeaveDestination) return TRUE;
  DriverPdev* pdev = ValidatePdev(psoTrg, false, false);
  if (pdev == nullptr) return FALSE;
  return RunHook<BOOL>(pdev, FALSE, true, [&]() -> BOOL {
    if (prclTrg == nullptr) return TRUE;
    // The brush is passed on only if the operation uses a pattern, so an irrelevant brush has no
    // effect on the recorded colour.
    BRUSHOBJ* brush = RopUsesPattern(rop3) ? pbo : nullptr;
    // A source that the operation ignores is not captured; the call is then recorded as a fill.
    if (psoSrc != nullptr && RopUsesSource(rop3)) {
      if (pptlSrc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      return RecordBlit(*pdev, pco, brush, psoSrc, pxlo, SourceOfSize(*pptlSrc, *prclTrg), *prclTrg, rop4);
    }
    return WriteRectFill(*pdev, pco, *prclTrg, BrushToColor(*pdev, brush), rop4);
  });
}

// This call has no raster operation, so it is recorded as a source copy; mask, colour adjustment
// and stretching mode are not used. Unlike in DrvBitBlt, a null target rectangle is an error here.
extern "C" BOOL DrvStretchBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* /*psoMask*/, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              COLORADJUSTMENT* /*pca*/, POINTL* /*pptlHTOrg*/, RECTL* prclDst, RECTL* prclSrc,
                              POINTL* /*pptlMask*/, ULONG /*iMode*/) {
  DriverPdev* pdev = ValidatePdev(psoDst, false, false);
  if (pdev == nullptr) return FALSE;
  return RunHook<BOOL>(pdev, FALSE, true, [&]() -> BOOL {
    if (psoSrc == nullptr || prclDst == nullptr || prclSrc == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return RecordBlit(*pdev, pco, nullptr, psoSrc, pxlo, *prclSrc, *prclDst, kRopSourceCopy);
  });
}

// The type of the source is tested before the device is validated, because in a copy from the
// device the destination may be an ordinary bitmap that has no device of this driver.
extern "C" BOOL DrvCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                            POINTL* pptlSrc) {
  // What the device drew is in the job file, not in its surface: a copy
  // from it reads a white page.
  if (psoSrc != nullptr && psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(psoDst, prclDst, kEraseToWhite);
  DriverPdev* pdev = ValidatePdev(psoDst, false, false);
  if (pdev == nullptr) return FALSE;
  return RunHook<BOOL>(pdev, FALSE, true, [&]() -> BOOL {
    if (psoSrc == nullptr || prclDst == nullptr || pptlSrc == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The call gives only a starting point in the source, so its rectangle takes the size of the
    // target and nothing is stretched.
    return RecordBlit(*pdev, pco, nullptr, psoSrc, pxlo, SourceOfSize(*pptlSrc, *prclDst), *prclDst, kRopSourceCopy);
  });
}
