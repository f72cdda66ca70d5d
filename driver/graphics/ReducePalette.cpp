// Palette reduction of captured images.
#include "driver/graphics/ReducePalette.h"

#include <cstring>
#include <utility>

namespace {

// Also the length of the image's colour table, which is rewritten in full at the end.
constexpr int kMaxPaletteColors = 256;
// Colours are 0x00RRGGBB, a DIB's blue, green, red bytes as one value.
constexpr DWORD kBlack = 0x000000;
constexpr DWORD kWhite = 0xFFFFFF;

// The colours of an image in order of first appearance, found again
// through a small open-addressed index.
class ColorList {
 public:
  ColorList() { Clear(); }
  void Clear() {
    count_ = 0;
    std::memset(slots_, 0, sizeof(slots_));
  }
  int Count() const { return count_; }
  DWORD operator[](int i) const { return colours_[i]; }
  // Writing through this leaves the index pointing at the old colours; Find is reliable again only
  // after Clear and Add, as OrderPalette does.
  DWORD& At(int i) { return colours_[i]; }
  // The index of a colour, or -1.
  int Find(DWORD colour) const {
    // Probing ends because at most 256 of the 1024 slots are taken, so a free slot is always
    // reached.
    for (unsigned slot = Hash(colour);; slot = (slot + 1) % kSlots) {
      if (slots_[slot] == 0) return -1;
      if (colours_[slots_[slot] - 1] == colour) return slots_[slot] - 1;
    }
  }
  // Adds a colour not in the list; false when the list is full.
  bool Add(DWORD colour) {
    if (count_ == kMaxPaletteColors) return false;
    // Duplicates are not looked for here: the caller asks Find first, or the colour would be
    // entered twice.
    unsigned slot = Hash(colour);
    while (slots_[slot] != 0) slot = (slot + 1) % kSlots;
    colours_[count_++] = colour;
    slots_[slot] = static_cast<WORD>(count_);
    return true;
  }

 private:
  static constexpr unsigned kSlots = 1024;
  // The top 10 bits of the 32-bit product give a slot from 0 to 1023, so the shift has to change
  // together with kSlots.
  static unsigned Hash(DWORD colour) { return (colour * 2654435761u) >> 22; }
  DWORD colours_[kMaxPaletteColors];
  WORD slots_[kSlots];  // index + 1; 0 is a free slot
  int count_ = 0;
};

class PixelReader {
 public:
  // Only references are kept: the image's header, bits and colour table must stay as they are
  // while pixels are read.
  PixelReader(const CapturedImage& image, const ColorLayout& layout) : image_(image), layout_(layout) {}
  DWORD At(const BYTE* row, LONG x) const {
    const size_t i = static_cast<size_t>(x);
    switch (image_.header.biBitCount) {
      case 8: {
        // Table entries with equal colours become one here, so an 8-bit image can need fewer
        // colours than the indexes it uses.
        const RGBQUAD& q = image_.colors[row[i]];
        return Rgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
      }
      case 16: {
        const DWORD pixel = row[2 * i] | (static_cast<DWORD>(row[2 * i + 1]) << 8);
        return Rgb(ChannelOf(pixel, layout_.masks[0], layout_.shifts[0]),
                   ChannelOf(pixel, layout_.masks[1], layout_.shifts[1]),
                   ChannelOf(pixel, layout_.masks[2], layout_.shifts[2]));
      }
      case 24:
        return Rgb(row[3 * i + 2], row[3 * i + 1], row[3 * i]);
      // 32-bit pixels, as ReducePalette admits no other depth; the fourth byte is ignored.
      default:
        return Rgb(row[4 * i + 2], row[4 * i + 1], row[4 * i]);
    }
  }

 private:
  static DWORD Rgb(BYTE r, BYTE g, BYTE b) { return (static_cast<DWORD>(r) << 16) | (static_cast<DWORD>(g) << 8) | b; }
  const CapturedImage& image_;
  const ColorLayout& layout_;
};

// Collects the colours; false when there are more than the list holds.
bool CollectColors(const CapturedImage& image, const PixelReader& reader, ColorList* list) {
  const size_t stride = DibStride(image.header.biWidth, image.header.biBitCount);
  bool havePrevious = false;
  DWORD previous = 0;
  for (LONG y = 0; y < image.header.biHeight; ++y) {
    const BYTE* row = image.bits + static_cast<size_t>(y) * stride;
    for (LONG x = 0; x < image.header.biWidth; ++x) {
      const DWORD colour = reader.At(row, x);
      // Runs of one colour cost a single lookup. The previous colour carries over from row to row.
      if (havePrevious && colour == previous) continue;
      // Fails at the 257th different colour, without reading the rest of the image.
      if (list->Find(colour) < 0 && !list->Add(colour)) return false;
      previous = colour, havePrevious = true;
    }
  }
  return true;
}

// For example 2 colours give 1 bit, 3 give 4 bits and 17 give 8.
WORD BitsFor(int colours) { return colours <= 2 ? 1 : colours <= 16 ? 4 : 8; }

// Black to entry 0, then white to the last entry used unless it is entry
// 0; the list is indexed again in its new order.
void OrderPalette(ColorList* list) {
  const int count = list->Count();
  // Find is used before the first swap, while the index still matches; white is then searched by a
  // plain scan because the swap may have made the index stale. Red, white, black becomes black,
  // white, red, then black, red, white.
  const int black = list->Find(kBlack);
  if (black > 0) std::swap(list->At(0), list->At(black));
  int white = -1;
  for (int i = 0; i < count; ++i)
    if ((*list)[i] == kWhite) white = i;
  if (white > 0) std::swap(list->At(count - 1), list->At(white));
  DWORD ordered[kMaxPaletteColors];
  for (int i = 0; i < count; ++i) ordered[i] = (*list)[i];
  list->Clear();
  for (int i = 0; i < count; ++i) list->Add(ordered[i]);
}

// The 1 and 4-bit cases only set bits, so the row must start as zeros. The leftmost pixel takes
// the highest bits: at 1 bit, x = 10 lands in byte 1, shifted by 5; at 4 bits, even pixels take
// the high nibble.
void WritePixel(WORD bits, LONG x, DWORD value, BYTE* row) {
  const size_t i = static_cast<size_t>(x);
  switch (bits) {
    case 1:
      row[i / 8] = static_cast<BYTE>(row[i / 8] | (value << (7 - i % 8)));
      break;
    case 4:
      row[i / 2] = static_cast<BYTE>(row[i / 2] | (value << (i % 2 ? 0 : 4)));
      break;
    case 8:
      row[i] = static_cast<BYTE>(value);
      break;
    default:
      row[3 * i] = static_cast<BYTE>(value), row[3 * i + 1] = static_cast<BYTE>(value >> 8);
      row[3 * i + 2] = static_cast<BYTE>(value >> 16);
      break;
  }
}

// Writes the pixels at `bits` per pixel (palette indexes of `list`, or the
// colours themselves at 24 bits) into `out`, zero-filled.
void WritePixels(const CapturedImage& image, const PixelReader& reader, const ColorList& list, WORD bits, BYTE* out) {
  const size_t inStride = DibStride(image.header.biWidth, image.header.biBitCount);
  const size_t outStride = DibStride(image.header.biWidth, bits);
  bool havePrevious = false;
  DWORD previous = 0, value = 0;
  for (LONG y = 0; y < image.header.biHeight; ++y) {
    const BYTE* row = image.bits + static_cast<size_t>(y) * inStride;
    BYTE* target = out + static_cast<size_t>(y) * outStride;
    for (LONG x = 0; x < image.header.biWidth; ++x) {
      const DWORD colour = reader.At(row, x);
      if (!havePrevious || colour != previous) {
        // Below 24 bits the list holds every colour of the image, since CollectColors succeeded,
        // so Find does not return -1 here.
        value = bits == 24 ? colour : static_cast<DWORD>(list.Find(colour));
        previous = colour, havePrevious = true;
      }
      WritePixel(bits, x, value, target);
    }
  }
}

}  // namespace

BOOL ReducePalette(CapturedImage* image, const ColorLayout& layout) {
  const WORD bitCount = image->header.biBitCount;
  if (image->header.biCompression != BI_RGB) return TRUE;
  if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return TRUE;
  const PixelReader reader(*image, layout);
  ColorList list;
  const bool fits = CollectColors(*image, reader, &list);
  // More than 256 colours leave only 24 bits, which is no gain for these depths. 16 and 32-bit
  // images go on.
  if (!fits && (bitCount == 8 || bitCount == 24)) return TRUE;
  const WORD bits = fits ? BitsFor(list.Count()) : 24;
  if (bitCount != 16 && bits >= bitCount) return TRUE;
  // The order has to be final before WritePixels looks up the indexes.
  if (bits <= 8) OrderPalette(&list);
  // The new header is built as a copy, so a failed allocation leaves the image untouched.
  BITMAPINFOHEADER reduced = image->header;
  reduced.biBitCount = bits;
  BYTE* out = AllocateImageBits(ImageBytes(reduced));
  if (out == nullptr) return FALSE;
  // The reader still needs the old bits, header and colour table, so pixels are converted before
  // any of them is replaced.
  WritePixels(*image, reader, list, bits, out);
  image->Adopt(out);
  image->header = reduced;
  // All entries are rewritten so that no old colour stays behind the new palette; at 24 bits the
  // whole table becomes zero.
  for (int i = 0; i < kMaxPaletteColors; ++i) {
    const DWORD colour = bits <= 8 && i < list.Count() ? list[i] : 0;
    image->colors[i] =
        RGBQUAD{static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour >> 16), 0};
  }
  return TRUE;
}
