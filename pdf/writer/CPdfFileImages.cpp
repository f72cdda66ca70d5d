// CPdfFile, images: device bitmaps, DIBs and JPEG streams checked and
// turned into image objects in the temporary image file, the image cache,
// stencil and colour-key masks, and the placement on the page.
#include <algorithm>
#include <cstring>

#include "codec/JpegInfo.h"
#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/PdfImagePixels.h"
#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "platform/kernel/files.h"
#include "support/base/ByteOrder.h"
#include "support/base/text/NumberText.h"
#include "support/gdi/BitmapGeometry.h"
#include "support/system/CGlobalBuffer.h"
#include "support/system/ErrorReporter.h"

// Turns device bitmaps, DIBs and JPEG streams into PDF image objects and places them on the page.
// Each Draw method checks its record, brings the pixels into packed rows of palette indexes or RGB
// (JPEG data stays as it is) and hands a PdfImage to WriteImage. That method chooses a stencil or
// colour-key form from the raster operation, reuses an object known to imageCache_ or writes a new
// one to tempFile_, then writes the placement to output_. Pixels and colour tables are often
// converted in place, so a record no longer holds its original contents afterwards.
DWORD CPdfFile::ImageCacheSize = CPdfFile::kDefaultImageCacheSize;

namespace {

// ROP3 indexes of the operations that change how an image is written.
constexpr BYTE kRopNotSrcCopy = 0x33;
constexpr BYTE kRopSrcAnd = 0x88;
// Paints the brush where the source bit is 0 and leaves the destination where it is 1.
constexpr BYTE kRopPsdPxax = 0xB8;
constexpr BYTE kRopMergePaint = 0xBB;
constexpr BYTE kRopSrcCopy = 0xCC;
constexpr BYTE kRopSrcPaint = 0xEE;

constexpr char kDctFilter[] = "/DCTDecode";
constexpr COLORREF kWhite = 0xFFFFFF;

COLORREF TripleColour(const BYTE* rgb) { return RGB(rgb[0], rgb[1], rgb[2]); }

void SetTriple(BYTE* rgb, COLORREF colour) {
  rgb[0] = GetRValue(colour);
  rgb[1] = GetGValue(colour);
  rgb[2] = GetBValue(colour);
}

// The geometry of a DIB as DrawDib writes it.
struct DibLayout {
  int depth;
  DWORD width;
  DWORD rows;
  bool topDown;
  DWORD stride;   // of the rows in `bits`
  DWORD colours;  // entries of the colour table
  // Points into the record's own memory; meaningful only up to 8 bits a pixel.
  BYTE* table;    // the colour table
  DWORD masks[3];
};

// Checks a DIB against the bytes its record holds; null, or what is wrong.
LPCSTR CheckDib(const DibRecord& dib, DibLayout* layout) {
  const BITMAPINFOHEADER& header = dib.header;
  const int depth = header.biBitCount;
  if (!dib.dib || !dib.bits) return "the DIB's bits are not expanded";
  if (header.biSize < kBitmapInfoHeaderSize || header.biSize > dib.dibLength) return "the DIB's header is damaged";
  const bool masked = header.biCompression == BI_BITFIELDS;
  if (header.biCompression != BI_RGB && !masked) return "the DIB is compressed";
  if (masked ? depth != 16 && depth != 32
             : depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
    return "the DIB's bit count is not one an image can have";
  DWORD stride = 0;
  if (!GetDibGeometry(&header, nullptr, nullptr, &stride, nullptr)) return "the DIB's size is not usable";
  // Widened before the sign is changed: the lowest 32-bit height has no positive counterpart in 32
  // bits.
  const LONGLONG height = header.biHeight;
  const ULONGLONG rows = static_cast<ULONGLONG>(height < 0 ? -height : height);
  // Multiplied in 64 bits, so a huge size cannot wrap round and pass.
  if (static_cast<ULONGLONG>(stride) * rows > dib.bitsSize) return "the DIB's bits are shorter than its rows";
  // The header's biClrUsed is not consulted: an 8-bit DIB must bring all 256 entries, 1024 bytes.
  const DWORD colours = depth <= 8 ? DWORD{1} << depth : 0;
  // The table follows the header; masks follow a 40-byte header, or stand
  // in a longer one at the same place.
  const ULONGLONG table = masked ? 3 * sizeof(DWORD) : 4ull * colours;
  if (masked ? dib.dibLength < kBitmapInfoHeaderSize + table
             : header.biSize + table > dib.dibLength || table > dib.paletteBytes)
    return "the DIB's colour table is shorter than its bit count needs";
  layout->depth = depth;
  layout->width = static_cast<DWORD>(header.biWidth);
  layout->rows = static_cast<DWORD>(rows);
  layout->topDown = height < 0;
  layout->stride = stride;
  layout->colours = colours;
  layout->table = dib.dib + header.biSize;
  if (masked) {
    for (int n = 0; n < 3; ++n) layout->masks[n] = LoadLittleEndian32(dib.dib + kBitmapInfoHeaderSize + 4 * n);
  } else if (depth == 16) {
    // Without masks in the record, 16-bit pixels are 5-5-5, with the top bit unused.
    layout->masks[0] = 0x7C00, layout->masks[1] = 0x03E0, layout->masks[2] = 0x001F;
  } else {
    layout->masks[0] = 0xFF0000, layout->masks[1] = 0x00FF00, layout->masks[2] = 0x0000FF;
  }
  return nullptr;
}

// Checks an image given to WriteImage; null, or what is wrong.
LPCSTR CheckImage(const PdfImage& image) {
  if (image.width <= 0 || image.height <= 0) return "the image has no pixels";
  if (!image.data || image.dataSize == 0) return "the image has no data";
  const bool dct = image.filter && std::strcmp(image.filter, kDctFilter) == 0;
  if (image.filter && !dct) return "the image's filter is unknown";
  if (dct) return image.depth == 8 || image.depth == 24 ? nullptr : "a JPEG image is neither grey nor colour";
  if (image.depth != 1 && image.depth != 4 && image.depth != 8 && image.depth != 24)
    return "the image's bit count is not one an image can have";
  if (PackedRowBytes(static_cast<ULONGLONG>(image.width), image.depth) * static_cast<ULONGLONG>(image.height) >
      image.dataSize)
    return "the image's data is shorter than its rows";
  if (image.depth == 24) return nullptr;
  // paletteSize counts bytes, three to an entry: at 4 bits, 3 to 48 bytes in whole triples.
  const DWORD entries = image.palette ? image.paletteSize / 3u : 0;
  if (entries == 0 || image.paletteSize % 3 != 0 || entries > (DWORD{1} << image.depth))
    return "the image's palette does not suit its bit count";
  return nullptr;
}

}  // namespace

// Returns 0 so that callers can return its result as their own failure. The last error is set
// after the message, so that showing it cannot change the code the caller finds.
int CPdfFile::ReportBadImage(LPCSTR detail) {
  CStringA text("CPdfFile: ");
  text += detail;
  ShowInternalError(text);
  SetLastError(ERROR_INVALID_DATA);
  return 0;
}

// Two numbers come out: the object number is returned, and the image number, used in the /im name,
// goes to the pointer. Image numbers start at 1, which leaves 0 free for WriteImage to read as not
// cached.
int CPdfFile::NewImageObject(int* imageNumber) {
  const int number = ReserveObject();
  imageObjects_.push_back(number);
  *imageNumber = static_cast<int>(imageObjects_.size());
  return number;
}

// A page lists an image once, however often it is drawn; numbers that name no image are ignored.
void CPdfFile::AddPageImage(int imageNumber) {
  if (imageNumber < 1 || static_cast<size_t>(imageNumber) > imageObjects_.size()) return;
  if (std::find(pageImages_.begin(), pageImages_.end(), imageNumber) == pageImages_.end())
    pageImages_.push_back(imageNumber);
}

// rowBytes is the distance between rows as they lie in memory now, so the scan has to run before
// PackRows closes the gaps. A palette must already be in RGB triples.
void CPdfFile::ScanImageColours(const PdfImage& image, DWORD rowBytes) {
  const DWORD width = static_cast<DWORD>(image.width), height = static_cast<DWORD>(image.height);
  colorClass_ = image.depth == 24 ? ScanRgbColours(image.data, rowBytes, width, height, colorClass_)
                                  : ScanIndexedColours(image.data, rowBytes, width, height, image.depth, image.palette,
                                                       image.paletteSize / 3u, colorClass_);
}

// --- The three records -----------------------------------------------------------

int CPdfFile::DrawDeviceBitmap(BYTE rop, const RECT& source, const RECT& destination, DeviceBitmapRecord* bitmap,
                               const RGBQUAD* palette) {
  const int depth = bitmap->bitsPixel;
  if (depth != 1 && depth != 24) return ReportBadImage("a device bitmap of other than 1 or 24 bits has no colours");
  if (depth == 1 && !palette) return ReportBadImage("a two-colour device bitmap came without its colours");
  if (bitmap->planes != 1 || bitmap->width < 0 || bitmap->height < 0 || !bitmap->bits ||
      PackedRowBytes(static_cast<ULONGLONG>(bitmap->width), depth) > static_cast<ULONGLONG>(bitmap->widthBytes))
    return ReportBadImage("the device bitmap's rows do not hold its pixels");
  // A source starting at column 0 cuts the bitmap at its right edge, never
  // beyond the bitmap's own width.
  LONG width = bitmap->width;
  // With a width of 100 and a source from 0 to 60, 60 columns are drawn; a source starting
  // elsewhere leaves the full width.
  if (source.left == 0) width = std::min<LONG>(width, source.right);
  if (width <= 0 || bitmap->height == 0) return 1;  // nothing to draw

  PdfImage image;
  image.width = width;
  image.height = bitmap->height;
  image.depth = depth;
  image.data = bitmap->bits;
  BYTE triples[6];
  const int remembered = colorClass_;
  if (depth == 1) {
    for (int n = 0; n < 2; ++n) {
      triples[3 * n] = palette[n].rgbRed;
      triples[3 * n + 1] = palette[n].rgbGreen;
      triples[3 * n + 2] = palette[n].rgbBlue;
    }
    image.palette = triples;
    image.paletteSize = sizeof triples;
    // A palette colour counts only when a pixel uses it.
    const int paletteClass =
        RaiseColourClass(RaiseColourClass(kColourClassBlackWhite, triples[0], triples[1], triples[2]), triples[3],
                         triples[4], triples[5]);
    // If the palette could not raise the class even with both colours in use, the scan is skipped.
    if (paletteClass > remembered) ScanImageColours(image, static_cast<DWORD>(bitmap->widthBytes));
  } else {
    ScanImageColours(image, static_cast<DWORD>(bitmap->widthBytes));
  }
  const DWORD packed = static_cast<DWORD>(PackedRowBytes(static_cast<ULONGLONG>(width), depth));
  // Packs in the record's own buffer, to which image.data already points; widthBytes no longer
  // describes the rows after this.
  PackRows(bitmap->bits, static_cast<DWORD>(bitmap->widthBytes), packed, static_cast<DWORD>(bitmap->height));
  image.dataSize = packed * static_cast<DWORD>(bitmap->height);
  double box[4];
  DeviceRectToPdf(destination, box);
  return WriteImage(rop, box, image);
}

int CPdfFile::DrawDib(BYTE rop, const RECT& destination, DibRecord* dib) {
  DibLayout layout;
  if (const LPCSTR wrong = CheckDib(*dib, &layout)) return ReportBadImage(wrong);
  if (layout.rows == 0) return 1;  // nothing to draw

  PdfImage image;
  image.width = static_cast<int>(layout.width);
  image.height = static_cast<int>(layout.rows);
  // The rows stay in their stored order; WritePlacement turns the image over instead.
  image.bottomUp = !layout.topDown;
  CGlobalBuffer converted;
  const int remembered = colorClass_;
  if (layout.depth <= 8) {
    image.depth = layout.depth;
    image.data = dib->bits;
    // The same table is rewritten below as RGB triples, so the pointer stays good while its
    // contents go from 4 to 3 bytes an entry.
    image.palette = layout.table;
    image.paletteSize = static_cast<WORD>(3 * layout.colours);
    // A palette colour counts only when a pixel uses it.
    if (RgbQuadsToTriples(layout.table, layout.colours, kColourClassBlackWhite) > remembered)
      ScanImageColours(image, layout.stride);
    const DWORD packed = static_cast<DWORD>(PackedRowBytes(layout.width, layout.depth));
    PackRows(dib->bits, layout.stride, packed, layout.rows);
    image.dataSize = packed * layout.rows;
  } else {
    image.depth = 24;
    const ULONGLONG size = 3ull * layout.width * layout.rows;
    BYTE* out = dib->bits;
    // 16-bit pixels take more room as RGB: they go into a copy; 24 and 32
    // bits are rewritten in place, behind what is read.
    if (layout.depth == 16) {
      if (size > 0xFFFFFFFF) return ReportBadImage("the DIB is too large to convert");
      if (!converted.Alloc(static_cast<DWORD>(size), GMEM_MOVEABLE, 0)) return 0;
      out = converted.GetData();
    }
    colorClass_ = layout.depth == 24 ? BgrRowsToRgb(dib->bits, layout.stride, layout.width, layout.rows, colorClass_)
                                     : MaskedRowsToRgb(dib->bits, layout.stride, layout.width, layout.rows,
                                                       layout.depth, layout.masks, out, colorClass_);
    image.data = out;
    image.dataSize = static_cast<DWORD>(size);
  }
  double box[4];
  DeviceRectToPdf(destination, box);
  return WriteImage(rop, box, image);
}

// Reads `length` bytes from the file's current position, so GetJpegInfo has to leave that position
// at the start of the stream.
int CPdfFile::DrawJpeg(BYTE rop, const RECT& destination, HANDLE file, DWORD length) {
  if (length == 0) return ReportBadImage("the JPEG record is empty");
  int size[2] = {};
  WORD bits = 0;
  if (!GetJpegInfo(file, length, size, &bits)) return ReportBadImage("the JPEG stream's header cannot be read");
  if (bits != 8 && bits != 24) return ReportBadImage("the JPEG image is neither grey nor colour");
  // The length comes from the record: the file must hold it before a block
  // that large is allocated for it.
  const DWORD at = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
  const DWORD end = GetFileSize(file, nullptr);
  if (at == INVALID_SET_FILE_POINTER || end == INVALID_FILE_SIZE || end < at || end - at < length)
    return ReportBadImage("the JPEG stream runs past the end of the file");
  CGlobalBuffer data;
  if (!data.Alloc(length, GMEM_MOVEABLE, 0)) return 0;
  DWORD got = 0;
  if (!ReadFile(file, data.GetData(), length, &got, nullptr) || got != length) {
    ShowApiError("ReadFile");
    return 0;
  }
  PdfImage image;
  image.width = size[0];
  image.height = size[1];
  image.depth = bits;
  image.data = data.GetData();
  image.dataSize = length;
  image.filter = kDctFilter;
  double box[4];
  DeviceRectToPdf(destination, box);
  if (!WriteImage(rop, box, image)) return 0;
  // The pixels are not decoded, so the depth decides: 1, 1, 1 stands for grey and 1, 1, 2, with
  // unequal parts, for colour. A 24-bit JPEG counts as colour even if it looks grey.
  ClassifyRgb(1, 1, bits == 8 ? 1 : 2);
  return 1;
}

// --- Writing and placing -----------------------------------------------------------

// Two-colour images drawn with a transparent operation become stencil
// masks painted in one of their colours.
void CPdfFile::TwoColourForm(BYTE* rop, BYTE palette[6], BYTE* form) {
  const COLORREF p0 = TripleColour(palette), p1 = TripleColour(palette + 3);
  switch (*rop) {
    case kRopNotSrcCopy:
      // The inversion is done by exchanging the two palette entries; the pixels stay, and the
      // image goes on as a plain copy.
      SetTriple(palette, p1);
      SetTriple(palette + 3, p0);
      *rop = kRopSrcCopy;
      break;
    case kRopSrcAnd:
      if (p0 == 0 && p1 == 0) {
        SetTriple(palette, kWhite);
        *rop = kRopSrcPaint;
      }
      break;
    case kRopPsdPxax: {
      const COLORREF fill = wanted_.BrushColor;
      // Index 0 takes the brush colour. Unless that is white, the image goes on as SRCAND and so
      // becomes a stencil that paints the brush through the 0 bits.
      SetTriple(palette, fill);
      if (fill == kWhite) {
        SetTriple(palette + 3, p1 == kWhite ? p0 : p1);
        *rop = kRopMergePaint;
      } else {
        SetTriple(palette + 3, p1);
        *rop = kRopSrcAnd;
      }
      break;
    }
    case kRopSrcPaint:
      // Black is transparent here, so a white first entry is the one to paint, which is the SRCAND
      // form.
      if (p0 == kWhite) *rop = kRopSrcAnd;
      break;
    default:
      break;
  }
  // With palette black, white, SRCAND paints the 0 bits black and SRCPAINT paints the 1 bits
  // white. The brush colour set here is the stencil's paint, so it must be in place before
  // WriteImage calls SyncGraphicsState; WriteImage puts the earlier colour back at its end.
  if (*rop == kRopSrcAnd) {
    *form |= kImageStencilZero;
    SetBrushColor(TripleColour(palette));
  } else if (*rop == kRopSrcPaint) {
    *form |= kImageStencilOne;
    SetBrushColor(TripleColour(palette + 3));
  }
}

// Deeper images drawn with SRCAND (white transparent) or SRCPAINT (black
// transparent) get a colour-key mask when the document may be PDF 1.3.
void CPdfFile::ColourKeyForm(BYTE rop, const PdfImage& image, BYTE* form, int range[2]) {
  if (image.depth == 1 || (rop != kRopSrcAnd && rop != kRopSrcPaint)) return;
  const bool white = rop == kRopSrcAnd;
  if (image.depth != 24) {
    // Grey JPEG data has no palette to name a run of.
    if (*form & kImageDct) return;
    // The range receives the first and last palette index of the run; without a run the image is
    // written with no mask.
    if (!FindColourRun(white ? kWhite : 0, image.palette, image.paletteSize, &range[0], &range[1])) return;
  }
  if (!RequireLevel(kLevel13)) return;  // no mask rather than no image
  *form |= white ? kImageWhiteKey : kImageBlackKey;
}

// Writes the image object and, for indexed images, its palette object. The dictionary is begun
// here but not ended: tempStream_.Write gets it open, together with the object reserved for the
// stream's length, which is not known before the data is written.
int CPdfFile::WriteImageObject(const PdfImage& image, BYTE form, const int range[2], int* imageNumber) {
  const int object = NewImageObject(imageNumber);
  const int length = ReserveObject();
  CBufferedFile& temp = tempFile_;
  if (BeginObjectIn(temp, object) < 0 ||
      !temp.Printf("<<\n/Type /XObject\n/Subtype /Image\n/Name /im%d\n/Width %d\n/Height %d\n", *imageNumber,
                   image.width, image.height))
    return 0;
  int palette = -1, paletteLength = -1;
  if (image.depth == 24) {
    if (!temp.WriteString("/BitsPerComponent 8\n/ColorSpace /DeviceRGB\n")) return 0;
  } else if (!temp.Printf("/BitsPerComponent %d\n", image.depth)) {
    return 0;
  } else if (form & (kImageStencilZero | kImageStencilOne)) {
    // A stencil mask has no colour space: it is painted in the fill colour.
    if (!temp.Printf("/ImageMask true\n/Decode %s\n", form & kImageStencilZero ? "[0 1]" : "[1 0]")) return 0;
  } else if (form & kImageDct) {
    if (!temp.WriteString("/ColorSpace /DeviceGray\n")) return 0;
  } else {
    palette = ReserveObject();
    paletteLength = ReserveObject();
    // /Indexed wants the highest index, not the count: 48 palette bytes are 16 entries, so 15.
    if (!temp.Printf("/ColorSpace [/Indexed /DeviceRGB %d %d 0 R]\n", image.paletteSize / 3 - 1, palette)) return 0;
  }
  if (form & (kImageWhiteKey | kImageBlackKey)) {
    // /Mask takes a lowest and a highest value for each component, so in RGB data only exact white
    // or exact black is left out.
    const int key = form & kImageWhiteKey ? 255 : 0;
    const bool done = image.depth == 24 ? temp.Printf("/Mask [%d %d %d %d %d %d]\n", key, key, key, key, key, key)
                                        : temp.Printf("/Mask [%d %d]\n", range[0], range[1]);
    if (!done) return 0;
  }
  const CStringA key = GetObjectKey(object);
  const BYTE* keyBytes = key.IsEmpty() ? nullptr : reinterpret_cast<const BYTE*>(key.GetString());
  if (!tempStream_.Write(image.data, image.dataSize, false, length, 0, form & kImageDct ? kDctFilter : "/FlateDecode",
                         keyBytes, key.GetLength()))
    return 0;
  if (palette < 0) return 1;
  const CStringA paletteKey = GetObjectKey(palette);
  return BeginObjectIn(temp, palette) >= 0 &&
         tempStream_.Write(image.palette, image.paletteSize, true, paletteLength, 0, "/ASCII85Decode",
                           paletteKey.IsEmpty() ? nullptr : reinterpret_cast<const BYTE*>(paletteKey.GetString()),
                           paletteKey.GetLength());
}

// Bottom-up rows are flipped: the first row of an image's data is at the
// top of the place it is drawn to.
int CPdfFile::WritePlacement(const double placement[4], bool bottomUp, int imageNumber) {
  const double x0 = placement[0], y0 = placement[1], x1 = placement[2], y1 = placement[3];
  // An image fills the unit square with its first row at y = 1. For y0 = 700 and y1 = 600,
  // top-down rows give height 100 from 600, so the first row lands at 700; bottom-up rows give
  // -100 from 700, and it lands at 600.
  const double height = bottomUp ? y1 - y0 : y0 - y1;
  return output_.WriteString("q ") && WriteNumbers({x1 - x0, 0, 0, height, x0, bottomUp ? y0 : y1}, "cm ") &&
         output_.Printf("/im%d Do Q\n", imageNumber);
}

// The order matters: form and palette must be final before the cache is asked, since both go into
// the lookup, and the brush colour must be set before the state is synchronised. The work is done
// on a copy of `given`.
int CPdfFile::WriteImage(BYTE rop, const double placement[4], const PdfImage& given) {
  if (const LPCSTR wrong = CheckImage(given)) return ReportBadImage(wrong);
  const COLORREF brush = wanted_.BrushColor;
  PdfImage image = given;
  BYTE form = image.filter ? kImageDct : kImageOpaque;
  BYTE twoColours[6];
  if (image.depth == 1) {
    std::memcpy(twoColours, image.palette, sizeof twoColours);
    // TwoColourForm edits this local copy, so the caller's palette stays as given, while the cache
    // and the image object see the new colours.
    image.palette = twoColours;
    TwoColourForm(&rop, twoColours, &form);
  }
  int range[2] = {-1, -1};
  ColourKeyForm(rop, image, &form, range);
  if (!SyncGraphicsState(false)) return 0;
  int number = imageCache_.Find(image, form);
  if (!number) {
    if (!WriteImageObject(image, form, range, &number)) return 0;
    if (!imageCache_.Store(image, form, number)) return 0;
  }
  AddPageImage(number);
  if (!WritePlacement(placement, image.bottomUp, number)) return 0;
  AddProcSet(kProcSetImageC);
  // Stencils carry no indexed colours, and neither does grey JPEG data.
  if (image.depth <= 8 && !(form & (kImageDct | kImageStencilZero | kImageStencilOne))) AddProcSet(kProcSetImageI);
  SetBrushColor(brush);
  return 1;
}
