// The part of an engine surface that a blit or a pattern brush draws,
// captured as a bottom-up DIB: its header, its colour table and its bits.
//
// A captured image is what image records and pattern brushes are written
// from. After CaptureBitmap succeeded:
// - header: biSize 40, biWidth > 0, biHeight > 0 (bottom-up), biPlanes 1,
//   biBitCount 1, 4, 8, 16, 24 or 32, biCompression BI_RGB, all else 0.
// - colors: the colour table, ColorTableEntries(header) entries used (the
//   rest zero). 16-bit images are 5-5-5 and 24- and 32-bit images are
//   blue, green, red in memory, as a BI_RGB DIB reads them: sources of
//   another channel layout are converted (16-bit ones to 24 bits).
// - bits: the rows bottom-up, DibStride(biWidth, biBitCount) bytes apart
//   (rows padded to 4 bytes), ImageBytes(header) bytes in all.
//
// Ownership: `owned` says whether `bits` is a block the driver allocated
// (freed by Release and by the destructor) or the engine surface's own
// memory, which stays valid only while the drawing call that handed the
// surface over runs. The bits are read in place whenever the surface's
// memory already is bottom-up rows of the DIB stride: a bottom-up surface
// whose rows are DibStride apart (what the engine makes unless a caller
// gives bits of another stride), cropped to whole rows only. Everything
// else (columns cropped away, a top-down surface, that is one whose row
// stride lDelta is positive, a stride other than the DIB's, a conversion
// of depth or layout) is written into an owned block; a step that makes
// new bits frees the owned block before it.
//
// Threads: an image belongs to the drawing call that captured it.
#pragma once

#include <cstddef>

#include "driver/graphics/DriverPdev.h"
#include "platform/gdi/bitmap.h"

// The largest captured image: the engine's largest bitmap side, and a cap
// on the bytes of one image (so that every size fits a DWORD and a
// record).
constexpr LONG kMaxCapturedSide = 32768;
constexpr ULONGLONG kMaxCapturedBytes = 0x40000000;  // 1 GiB

struct CapturedImage {
  BITMAPINFOHEADER header = {};
  RGBQUAD colors[256] = {};
  const BYTE* bits = nullptr;
  bool owned = false;

  CapturedImage() = default;
  CapturedImage(const CapturedImage&) = delete;
  CapturedImage& operator=(const CapturedImage&) = delete;
  ~CapturedImage() { Release(); }

  // Frees the bits when they are owned; the image has no bits afterwards.
  void Release();
  // Takes `block` (allocated by AllocateImageBits) as the bits, freeing an
  // owned block held before.
  void Adopt(BYTE* block);
  // The bits for writing in place: non-null only when they are owned.
  BYTE* MutableBits() { return owned ? const_cast<BYTE*>(bits) : nullptr; }
};

// Bytes of one DIB row of `width` pixels at `bitCount` bits, padded to 4;
// 0 when the width is not positive, the bit count unknown or the row would
// not fit a DWORD.
DWORD DibStride(LONG width, WORD bitCount);
// Entries of the colour table: 2, 16, 256 for 1, 4, 8 bits, else 0.
DWORD ColorTableEntries(const BITMAPINFOHEADER& header);
// Stride times height (bottom-up or top-down alike); 0 when the size is
// not positive or the image would exceed kMaxCapturedBytes.
DWORD ImageBytes(const BITMAPINFOHEADER& header);

// Whether an 8-bit image's colour table is the identity grey ramp (entry i
// is red, green and blue i for all 256 entries): its indexes are then grey
// levels.
bool HasIdentityGreyPalette(const CapturedImage& image);

// A zero-filled block for image bits, from the engine's memory (released
// with FreeImageBits or by an image that adopted it); null with
// ERROR_NOT_ENOUGH_MEMORY when memory is short or `bytes` is 0 or exceeds
// kMaxCapturedBytes.
[[nodiscard]] BYTE* AllocateImageBits(ULONGLONG bytes);
void FreeImageBits(BYTE* block);

// Captures the part of `source` to draw (an engine bitmap: a surface
// without bits fails with ERROR_NOT_SUPPORTED, as does a format other than
// 1, 4, 8, 16, 24 or 32 bits). `sourceRect` (in/out, may be null = the
// whole surface) is in the surface's pixels, top-down as the engine counts
// rows; it must be well ordered, not empty and within the surface
// (ERROR_INVALID_PARAMETER otherwise: the caller clips and normalises). On success it becomes the
// rectangle in the captured image's pixels, top-down too (rows counted
// from the image's top). `xlate` (may be null) gives the colour table of
// palettised sources and the channel layout of 16, 24 and 32-bit ones.
// `targetResolution` is the resolution at which the source appears on the
// page (source width times the job's resolution over the target width);
// images are down-sampled to the job's ResDownSamp when the job asks for
// it (Compression XDMC_DOWNSAMPLE) and the source is dense enough for
// boxes of 2 pixels or more (0 = never). The job's
// XDMC_REDUCEPALETTE asks for the smallest palette that holds the colours.
// FALSE with the reason in the last error (ERROR_NOT_ENOUGH_MEMORY when a
// block cannot be had); the image then holds no bits.
[[nodiscard]] BOOL CaptureBitmap(DriverPdev& pdev, SURFOBJ* source, XLATEOBJ* xlate, RECTL* sourceRect,
                                 ULONG targetResolution, CapturedImage* image);
