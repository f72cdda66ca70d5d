// PdfImage: an image as the PDF writer places it (CPdfFile::WriteImage),
// and the form its object takes.
#pragma once

#include "platform/base/types.h"

// The data of one image, owned by the caller for the call.
struct PdfImage {
  int width = 0;
  int height = 0;
  // 1, 4 or 8 bits of palette indexes (with a DCT filter, 8 is grey) or 24
  // bits of red, green and blue.
  int depth = 0;
  // Packed rows (whole bytes each, no padding) or, with a filter, the
  // encoded stream.
  const BYTE* data = nullptr;
  DWORD dataSize = 0;
  // RGB triples for the indexes; none for 24 bits and grey.
  const BYTE* palette = nullptr;
  WORD paletteSize = 0;
  // The first row of the data is the bottom row of the picture.
  bool bottomUp = false;
  // "/DCTDecode" for JPEG data; null for samples that the writer deflates.
  LPCSTR filter = nullptr;
};

// What an image's object says beyond its data, from the raster operation:
// bits of one byte. Two draws of the same data in different forms are two
// objects.
enum PdfImageForm : BYTE {
  kImageOpaque = 0,
  // A stencil mask whose 0 bits are painted ("/Decode [0 1]").
  kImageStencilZero = 0x01,
  // A stencil mask whose 1 bits are painted ("/Decode [1 0]").
  kImageStencilOne = 0x02,
  // White or black pixels are transparent (a colour-key "/Mask").
  kImageWhiteKey = 0x04,
  kImageBlackKey = 0x08,
  // JPEG data (DCTDecode).
  kImageDct = 0x10,
};
