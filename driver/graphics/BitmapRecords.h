// Blits of the printer driver: DrvBitBlt, DrvStretchBlt and DrvCopyBits
// record the part of the source they draw as an image record, or fill a
// rectangle when the raster operation reads no source.
//
// An image record starts with its placement: BYTE ROP3, the source SRect
// in the captured image's pixels, the destination SRect in drawing
// coordinates (as the call gave it: a mirrored stretch keeps its inverted
// rectangle). Then:
// - OpJpeg: a JFIF stream, for 24-bit images and 8-bit images with the
//   identity grey palette of at least kJpegMinImageBytes image bytes when
//   the job asks for JPEG (Compression XDMC_JPEG), at its JpegQuality;
// - OpDib, run-length encoded (BI_RLE8, BI_RLE4, biSizeImage the encoded
//   size), for 8-bit images wider than kRle8WidestPlain and 4-bit images
//   wider than kRle4WidestPlain when the job asks for it (XDMC_RLE);
// - OpDib otherwise: header, colour table and the rows as captured.
// Both image records carry the 255, codec 0, DWORD size header; the size
// is patched once the encoded body is known.
//
// Called on the engine's thread of the device; a failure fails the hook
// and so the document (RunHook).
#pragma once

#include "driver/graphics/CapturedImage.h"
#include "driver/graphics/DriverPdev.h"

constexpr DWORD kJpegMinImageBytes = 1024;
constexpr LONG kRle8WidestPlain = 10;
constexpr LONG kRle4WidestPlain = 20;
constexpr int kDefaultJpegQuality = 75;

// Records `image` (captured for this call) drawn from `source` (the
// captured image's pixels, top-down) into `target` (drawing coordinates),
// after the clip and the brush colour (`brushColor`, a colour reference)
// that a raster operation with a pattern needs; the page's bounds grow by
// the target. FALSE on a write or encoder failure.
[[nodiscard]] BOOL WriteImageRecord(DriverPdev& pdev, CLIPOBJ* clip, DWORD brushColor, ROP4 rop, const RECTL& source,
                                    const RECTL& target, const CapturedImage& image);

// Captures `sourceRect` of `source` (an engine bitmap; any corner order,
// cut to the surface with the target cut in proportion) and records it
// drawn into `targetRect`. A target of no width or height draws nothing.
// Marks the open page as reading the destination when the ROP3 does.
// FALSE when the capture or the record fails.
[[nodiscard]] BOOL RecordBlit(DriverPdev& pdev, CLIPOBJ* clip, BRUSHOBJ* brush, SURFOBJ* source, XLATEOBJ* xlate,
                              const RECTL& sourceRect, const RECTL& targetRect, ROP4 rop);
