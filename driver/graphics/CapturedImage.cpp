// Captured images: their sizes, their bits, and the capture of an engine
// surface.
#include "driver/graphics/CapturedImage.h"

#include "driver/graphics/ColorLayout.h"
#include "driver/graphics/CropBitmap.h"
#include "driver/graphics/DownSampleBitmap.h"
#include "driver/graphics/FlipBitmap.h"
#include "driver/graphics/ReducePalette.h"

namespace {

constexpr ULONG kImageTag = 0x6D497156;  // "VqIm"

// Bits per pixel of the uncompressed BMF_ formats (1 to 6); 0 for others.
WORD BitCountOfFormat(ULONG format) {
  // The assertion pins the BMF_ values that serve as indexes into kBits. Format 0 and those past
  // the table give 0, which CheckSource turns into ERROR_NOT_SUPPORTED.
  static_assert(BMF_1BPP == 1 && BMF_4BPP == 2 && BMF_8BPP == 3 && BMF_16BPP == 4 && BMF_24BPP == 5 && BMF_32BPP == 6);
  static constexpr WORD kBits[] = {0, 1, 4, 8, 16, 24, 32};
  return format < sizeof(kBits) / sizeof(kBits[0]) ? kBits[format] : 0;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The engine's colour has red in its low byte while RGBQUAD starts with blue, so 0x00112233
// becomes blue 0x11, green 0x22, red 0x33.
RGBQUAD QuadOfColorRef(ULONG colour) {
  return RGBQUAD{static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour), 0};
}

// The colour table of a palettised source: the translation's table, as
// far as it goes (a DIB may use fewer colours than its depth allows; the
// entries it does not have stay black), else what the translation makes of
// each index, else a grey ramp.
void TakeColorTable(XLATEOBJ* xlate, CapturedImage* image) {
  const DWORD entries = ColorTableEntries(image->header);
  const ULONG* table = xlate ? XLATEOBJ_piVector(xlate) : nullptr;
  for (DWORD i = 0; i < entries; ++i) {
    if (table != nullptr) {
      image->colors[i] = i < xlate->cEntries ? QuadOfColorRef(table[i]) : RGBQUAD{0, 0, 0, 0};
    } else if (xlate != nullptr) {
      image->colors[i] = QuadOfColorRef(XLATEOBJ_iXlate(xlate, i));
    } else {
      // Dividing by entries - 1 makes the last entry pure white: at 4 bits index 1 gives 17 and
      // index 15 gives 255. Inside the loop entries is at least 2, so the divisor is never zero.
      const BYTE grey = static_cast<BYTE>(i * 255 / (entries - 1));
      image->colors[i] = RGBQUAD{grey, grey, grey, 0};
    }
  }
}

// The surface's rows from `rect`, in memory order (the lowest address
// first): read in place when they already are DIB rows, else copied.
BOOL TakeRows(SURFOBJ* source, const RECTL& rect, CapturedImage* image) {
  const LONG height = source->sizlBitmap.cy;
  const bool topDown = source->lDelta > 0;
  // Negating after the unsigned widening turns an lDelta of -4 into 4 and has no overflow even for
  // the most negative LONG.
  const ULONGLONG stride =
      topDown ? static_cast<ULONGLONG>(source->lDelta) : 0 - static_cast<ULONGLONG>(source->lDelta);
  const BYTE* scan0 = static_cast<const BYTE*>(source->pvScan0);
  // pvScan0 points at the top row of the picture. In a bottom-up surface that row has the highest
  // address, so the block starts height - 1 strides below it.
  const BYTE* lowest = topDown ? scan0 : scan0 - stride * static_cast<ULONGLONG>(height - 1);
  // Rows count from the lowest address here. In a bottom-up surface of height 100, a rectangle
  // with bottom 30 starts at memory row 70, which is picture row 29, the last one inside it.
  const LONG firstRow = topDown ? rect.top : height - rect.bottom;
  const BYTE* first = lowest + stride * static_cast<ULONGLONG>(firstRow);
  const bool wholeRows = rect.left == 0 && rect.right == source->sizlBitmap.cx;
  if (wholeRows && stride == DibStride(image->header.biWidth, image->header.biBitCount)) {
    image->bits = first;
    image->owned = false;
    return TRUE;
  }
  // The rows above are already skipped, so only the left edge is handed on; the width and height
  // to take must stand in image->header before this call.
  return CropBitmap(first, static_cast<size_t>(stride), rect.left, image);
}

// The checks of everything CaptureBitmap is handed; the rectangle to take.
BOOL CheckSource(SURFOBJ* source, const RECTL* sourceRect, WORD bitCount, RECTL* rect) {
  // A surface that the engine does not hold as a plain bitmap has no rows to read through pvScan0.
  if (source->iType != STYPE_BITMAP || source->pvScan0 == nullptr || source->lDelta == 0)
    return Fail(ERROR_NOT_SUPPORTED);
  if (bitCount == 0) return Fail(ERROR_NOT_SUPPORTED);
  const SIZEL size = source->sizlBitmap;
  if (size.cx <= 0 || size.cy <= 0 || size.cx > kMaxCapturedSide || size.cy > kMaxCapturedSide)
    return Fail(ERROR_INVALID_PARAMETER);
  // Bytes that the pixels of one row really use, without padding: 9 pixels at 1 bit need 2. A
  // smaller stride would make rows overlap.
  const ULONGLONG rowBytes = (static_cast<ULONGLONG>(size.cx) * bitCount + 7) / 8;
  const ULONGLONG stride =
      source->lDelta > 0 ? static_cast<ULONGLONG>(source->lDelta) : 0 - static_cast<ULONGLONG>(source->lDelta);
  if (stride < rowBytes) return Fail(ERROR_INVALID_PARAMETER);
  *rect = sourceRect ? *sourceRect : RECTL{0, 0, size.cx, size.cy};
  // These tests leave a width and height of at least 1, on which the size arithmetic in
  // CaptureSteps and TakeRows relies.
  if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
      rect->right > size.cx || rect->bottom > size.cy)
    return Fail(ERROR_INVALID_PARAMETER);
  return TRUE;
}

// Computes c * numerator / denominator rounded up, so that a partly covered pixel still counts:
// 101 from 600 to 300 gives 51. The product is formed in 64 bits; c must not be negative nor the
// denominator zero.
LONG ScaleUp(LONG c, ULONG numerator, ULONG denominator) {
  return static_cast<LONG>((static_cast<ULONGLONG>(c) * numerator + denominator - 1) / denominator);
}

// Fills the header first because the later steps size their work from it, then takes colours,
// rows, and finally the optional reductions and the flip. A failure can leave bits in the image,
// which CaptureBitmap releases.
BOOL CaptureSteps(const XDM& devMode, SURFOBJ* source, XLATEOBJ* xlate, RECTL* rect, ULONG targetResolution,
                  CapturedImage* image) {
  BITMAPINFOHEADER& header = image->header;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = rect->right - rect->left;
  header.biHeight = rect->bottom - rect->top;
  header.biPlanes = 1;
  header.biBitCount = BitCountOfFormat(source->iBitmapFormat);
  // CheckSource has ruled out empty sizes and unknown depths, so 0 means the byte cap is exceeded.
  // 32768 x 32768 at 8 bits is exactly 1 GiB and passes; at 16 bits it fails.
  if (ImageBytes(header) == 0) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  ColorLayout layout = StandardLayout(header.biBitCount);
  if (header.biBitCount <= 8)
    TakeColorTable(xlate, image);
  else
    layout = FindColorLayout(xlate, header.biBitCount);

  // Once the rows are taken, the image holds just the rectangle, so its coordinates restart at 0,
  // 0.
  if (!TakeRows(source, *rect, image)) return FALSE;
  *rect = RECTL{0, 0, header.biWidth, header.biHeight};

  const ULONG downResolution = devMode.priv.ResDownSamp;
  if (devMode.priv.Compression & XDMC_DOWNSAMPLE) {
    bool done = false;
    // The pixels still have the source's channel layout at this point, hence the layout argument.
    if (!DownSampleBitmap(image, layout, targetResolution, downResolution, &done)) return FALSE;
    if (done) {
      rect->left = ScaleUp(rect->left, downResolution, targetResolution);
      rect->top = ScaleUp(rect->top, downResolution, targetResolution);
      rect->right = ScaleUp(rect->right, downResolution, targetResolution);
      rect->bottom = ScaleUp(rect->bottom, downResolution, targetResolution);
    }
  }
  if (!ConvertToStandardLayout(image, layout)) return FALSE;
  // The bit count is read afresh, because the conversion may have widened a 16-bit image to 24
  // bits through the same header.
  if ((devMode.priv.Compression & XDMC_REDUCEPALETTE) && !ReducePalette(image, StandardLayout(header.biBitCount)))
    return FALSE;
  // The rows were taken in memory order; a top-down surface's come the
  // wrong way up.
  if (source->lDelta > 0 && !FlipBitmap(image)) return FALSE;
  return TRUE;
}

}  // namespace

void CapturedImage::Release() {
  if (owned) FreeImageBits(const_cast<BYTE*>(bits));
  bits = nullptr;
  owned = false;
}

// The block must not be the one already held, since Release would free it before it is stored
// again.
void CapturedImage::Adopt(BYTE* block) {
  Release();
  bits = block;
  owned = true;
}

DWORD DibStride(LONG width, WORD bitCount) {
  switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return 0;
  }
  if (width <= 0) return 0;
  // Rounds the row's bits up to whole 32-bit units: 10 pixels at 24 bits are 240 bits, giving 8
  // units or 32 bytes.
  const ULONGLONG stride = (static_cast<ULONGLONG>(width) * bitCount + 31) / 32 * 4;
  return stride > 0xFFFFFFFFull ? 0 : static_cast<DWORD>(stride);
}

DWORD ColorTableEntries(const BITMAPINFOHEADER& header) {
  switch (header.biBitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

DWORD ImageBytes(const BITMAPINFOHEADER& header) {
  // Widening before the negation keeps the lowest LONG value representable.
  const ULONGLONG height = header.biHeight < 0 ? 0 - static_cast<ULONGLONG>(static_cast<LONGLONG>(header.biHeight))
                                               : static_cast<ULONGLONG>(header.biHeight);
  const ULONGLONG bytes = static_cast<ULONGLONG>(DibStride(header.biWidth, header.biBitCount)) * height;
  return bytes > kMaxCapturedBytes ? 0 : static_cast<DWORD>(bytes);
}

BYTE* AllocateImageBits(ULONGLONG bytes) {
  // A size that ImageBytes refused arrives here as 0 and so fails like a lack of memory. The cap
  // also makes the cast to ULONG below lossless.
  if (bytes == 0 || bytes > kMaxCapturedBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Zero filling gives the padding at the end of each row a defined value, as the conversion loops
  // write only pixels.
  void* block = EngAllocMem(FL_ZERO_MEMORY, static_cast<ULONG>(bytes), kImageTag);
  if (block == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return static_cast<BYTE*>(block);
}

void FreeImageBits(BYTE* block) { EngFreeMem(block); }

bool HasIdentityGreyPalette(const CapturedImage& image) {
  if (image.header.biBitCount != 8) return false;
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& q = image.colors[i];
    if (q.rgbRed != i || q.rgbGreen != i || q.rgbBlue != i) return false;
  }
  return true;
}

// Empties the image before checking the source, so earlier contents are lost even when the call
// fails. The rectangle is worked on in a local copy, and *sourceRect changes only on success.
BOOL CaptureBitmap(DriverPdev& pdev, SURFOBJ* source, XLATEOBJ* xlate, RECTL* sourceRect, ULONG targetResolution,
                   CapturedImage* image) {
  if (image == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  image->Release();
  image->header = BITMAPINFOHEADER{};
  for (RGBQUAD& q : image->colors) q = RGBQUAD{0, 0, 0, 0};
  if (source == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  RECTL rect;
  if (!CheckSource(source, sourceRect, BitCountOfFormat(source->iBitmapFormat), &rect)) return FALSE;
  if (!CaptureSteps(pdev.devMode, source, xlate, &rect, targetResolution, image)) {
    // Only the bits are dropped; the header and colours may stay filled in.
    image->Release();
    return FALSE;
  }
  if (sourceRect) *sourceRect = rect;
  return TRUE;
}
