// Glyph bitmaps: grey palettes, row order, drawing, and the face-name blocks.
#include "reader/render/GlyphBitmaps.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/objects.h"
#include "support/system/files/TempFontList.h"

// Writes an 8-bit DIB header and a grey ramp from white at level 0 to black at topLevel, which
// must not be 0. With topLevel 16, level 4 gives 255 - 63 = 192. The width and height stay 0 until
// DrawGlyphBitmap sets them, and entries above topLevel stay black.
void FillGreyInfo(BYTE* info, int topLevel) {
  std::memset(info, 0, kGreyInfoSize);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biPlanes = 1;
  header.biBitCount = 8;
  std::memcpy(info, &header, sizeof header);
  RGBQUAD* colours = reinterpret_cast<RGBQUAD*>(info + sizeof header);
  for (int level = 0; level <= topLevel && level < 256; ++level) {
    const BYTE g = static_cast<BYTE>(255 - level * 255 / topLevel);
    colours[level] = RGBQUAD{g, g, g, 0};
  }
}

// Exchanges two rows and can invert both on the way. Both sides are read before either is written,
// so passing the same row twice with invert set inverts it once.
void SwapRows(BYTE* a, BYTE* b, DWORD length, BOOL invert) {
  DWORD i = 0;
  if (invert) {
    // Whole words first, and the byte loop takes up the rest from the same i: a length of 7 is one
    // word and three bytes.
    for (; i + 4 <= length; i += 4) {
      DWORD x, y;
      std::memcpy(&x, a + i, 4);
      std::memcpy(&y, b + i, 4);
      x = ~x, y = ~y;
      std::memcpy(a + i, &y, 4);
      std::memcpy(b + i, &x, 4);
    }
  }
  for (; i < length; ++i) {
    const BYTE x = a[i], y = b[i];
    a[i] = invert ? static_cast<BYTE>(~y) : y;
    b[i] = invert ? static_cast<BYTE>(~x) : x;
  }
}

namespace {

void ReverseRows(BYTE* bits, DWORD stride, int height, bool invert) {
  // When inverting, an odd count includes the middle row, paired with itself: five rows make three
  // pairs. Without inverting two are enough, as the middle row stays in place.
  const int pairs = invert ? (height + 1) / 2 : height / 2;
  if (stride == sizeof(DWORD)) {
    // Rows of one DWORD (glyphs up to 32 pixels wide): SwapRows's work
    // done on words, the middle row of an odd count inverted once.
    const DWORD flip = invert ? 0xFFFFFFFF : 0;
    for (int i = 0; i < pairs; ++i) {
      BYTE* a = bits + static_cast<size_t>(i) * stride;
      BYTE* b = bits + static_cast<size_t>(height - 1 - i) * stride;
      DWORD x, y;
      std::memcpy(&x, a, sizeof x);
      std::memcpy(&y, b, sizeof y);
      x ^= flip, y ^= flip;
      std::memcpy(a, &y, sizeof y);
      std::memcpy(b, &x, sizeof x);
    }
    return;
  }
  for (int i = 0; i < pairs; ++i)
    SwapRows(bits + static_cast<size_t>(i) * stride, bits + static_cast<size_t>(height - 1 - i) * stride, stride,
             invert ? TRUE : FALSE);
}

// Moves a grey towards the text colour: 255 stays white and 0 becomes the text's own value. Grey
// 128 with text 100 gives 100 + 155 * 128 / 255 = 177.
BYTE Tint(BYTE grey, BYTE text) { return static_cast<BYTE>(text + (255 - text) * grey / 255); }

// Four or eight bytes as a word, the first the highest, and back.
uint32_t LoadBigEndian32(const BYTE* bytes) {
  uint32_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  // The leftmost pixel is the top bit of the first byte, so with that byte highest a right shift
  // of the word moves the ink right across byte borders.
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap32(value);
  return value;
}
uint64_t LoadBigEndian64(const BYTE* bytes) {
  uint64_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  return value;
}
void StoreBigEndian64(BYTE* bytes, uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  std::memcpy(bytes, &value, sizeof value);
}

}  // namespace

void DrawGlyphBitmap(HDC dc, POINT position, BYTE* bits, const GLYPHMETRICS& metrics, BITMAPINFO* info,
                     COLORREF textColour) {
  const int width = static_cast<int>(metrics.gmBlackBoxX), height = static_cast<int>(metrics.gmBlackBoxY);
  if (width <= 0 || height <= 0) return;
  // The size is written into the caller's header, which is therefore shared scratch space and not
  // constant. The bits are changed as well: their rows are reversed, and for monochrome text that
  // is not white they are inverted.
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = height;
  const int bitCount = info->bmiHeader.biBitCount;
  // Rows are padded to whole DWORDs: 33 pixels of 1 bit take 8 bytes, and so do 5 pixels of 8
  // bits.
  const DWORD stride = (static_cast<DWORD>(bitCount) * static_cast<DWORD>(width) + 31) / 32 * 4;
  // The glyph's origin is measured upwards from the baseline while y grows downwards, hence the
  // minus.
  const int x = position.x + metrics.gmptGlyphOrigin.x, y = position.y - metrics.gmptGlyphOrigin.y;
  const BYTE red = GetRValue(textColour), green = GetGValue(textColour), blue = GetBValue(textColour);
  if (bitCount == 1) {
    auto* glyph = reinterpret_cast<GlyphBitmapInfo*>(info);
    const DWORD colour = textColour & 0xFFFFFF;
    const bool white = colour == 0xFFFFFF;
    // Glyph rows come top first, but a DIB of positive height starts at the bottom. Unless the
    // text is white, the bits are inverted too: ink becomes 0 (black) and its surroundings 1
    // (white), so the AND changes only the ink. White text keeps its bits and is ORed.
    ReverseRows(bits, stride, height, !white);
    glyph->colours[0] = RGBQUAD{0, 0, 0, 0};
    glyph->colours[1] = RGBQUAD{255, 255, 255, 0};
    (void)StretchDIBits(dc, x, y, width, height, 0, 0, width, height, bits, info, DIB_RGB_COLORS,
                        white ? SRCPAINT : SRCAND);
    // A colour ANDed onto the page would mix with whatever lies below (blue
    // text on yellow turned dark green): the glyph's shape was cut out in
    // black, and its colour goes into the hole.
    if (!white && colour != 0) {
      // The bits are still inverted, so entry 0 is the ink and takes the colour, while black
      // around it leaves the page alone under the OR.
      glyph->colours[0] = RGBQUAD{blue, green, red, 0};
      glyph->colours[1] = RGBQUAD{0, 0, 0, 0};
      (void)StretchDIBits(dc, x, y, width, height, 0, 0, width, height, bits, info, DIB_RGB_COLORS, SRCPAINT);
    }
    return;
  }
  // A grey glyph copied as it stands would paint its box white: its
  // palette, tinted with the text colour, is ANDed instead.
  ReverseRows(bits, stride, height, false);
  BYTE tinted[kGreyInfoSize];
  // The tint goes into a copy, which keeps the palette neutral for the next text colour. The copy
  // is made after the width and height were set, so it carries them too.
  std::memcpy(tinted, info, kGreyInfoSize);
  auto* colours = reinterpret_cast<RGBQUAD*>(tinted + sizeof(BITMAPINFOHEADER));
  for (int i = 0; i < 256; ++i)
    colours[i] =
        RGBQUAD{Tint(colours[i].rgbBlue, blue), Tint(colours[i].rgbGreen, green), Tint(colours[i].rgbRed, red), 0};
  (void)StretchDIBits(dc, x, y, width, height, 0, 0, width, height, bits, reinterpret_cast<BITMAPINFO*>(tinted),
                      DIB_RGB_COLORS, SRCAND);
}

void CGlyphRunMask::Clear() {
  // box_ needs no reset, as Add starts afresh from the glyph's own box while the list is empty.
  glyphs_.clear();
  bits_.clear();
  ink_ = 0;
}

// Takes a copy of a monochrome glyph into the run, or returns false and changes nothing when the
// common box would become too large. The caller then draws the mask and adds the glyph again. A
// glyph without a box counts as taken.
bool CGlyphRunMask::Add(POINT position, const BYTE* bits, const GLYPHMETRICS& metrics) {
  const LONG width = static_cast<LONG>(metrics.gmBlackBoxX), height = static_cast<LONG>(metrics.gmBlackBoxY);
  if (width <= 0 || height <= 0) return true;
  const RECT box{position.x + metrics.gmptGlyphOrigin.x, position.y - metrics.gmptGlyphOrigin.y,
                 position.x + metrics.gmptGlyphOrigin.x + width, position.y - metrics.gmptGlyphOrigin.y + height};
  const RECT grown = glyphs_.empty() ? box
                                     : RECT{std::min(box_.left, box.left), std::min(box_.top, box.top),
                                            std::max(box_.right, box.right), std::max(box_.bottom, box.bottom)};
  const long long area = static_cast<long long>(grown.right - grown.left) * (grown.bottom - grown.top);
  const long long ink = ink_ + static_cast<long long>(width) * height;
  // The box may exceed neither a fixed area nor a multiple of the glyphs' own boxes, which stops a
  // slanting run from filling a huge empty mask. Two 10 by 10 glyphs set 100 apart both ways need
  // 110 * 110 = 12100 pixels for 200 of glyph boxes.
  if (!glyphs_.empty() && (area > kMaxBoxPixels || area > kMaxBoxToInk * ink)) return false;
  const size_t stride = (static_cast<size_t>(width) + 31) / 32 * 4;
  glyphs_.push_back(Glyph{box, bits_.size()});
  bits_.insert(bits_.end(), bits, bits + stride * static_cast<size_t>(height));
  box_ = grown;
  ink_ = ink;
  return true;
}

void CGlyphRunMask::Draw(HDC dc, BITMAPINFO* info, COLORREF textColour) {
  if (glyphs_.empty()) return;
  const LONG width = box_.right - box_.left, height = box_.bottom - box_.top;
  const size_t stride = (static_cast<size_t>(width) + 31) / 32 * 4;
  // The mask starts without ink, and the glyphs are ORed in, so overlapping boxes do not erase
  // each other.
  mask_.assign(stride * static_cast<size_t>(height), 0);
  for (const Glyph& glyph : glyphs_) {
    const LONG glyphWidth = glyph.box.right - glyph.box.left;
    const size_t glyphStride = (static_cast<size_t>(glyphWidth) + 31) / 32 * 4;
    const size_t bytes = (static_cast<size_t>(glyphWidth) + 7) / 8;
    // The bits of the last byte past the glyph's width are not its ink.
    const BYTE last = static_cast<BYTE>(0xFF << ((8 - glyphWidth % 8) % 8));
    const size_t shift = static_cast<size_t>(glyph.box.left - box_.left);
    // The whole bytes and the remaining bits of the glyph's distance from the mask's left edge: 13
    // pixels are 1 byte and 5 bits.
    const size_t skip = shift / 8, bit = shift % 8;
    // A glyph of up to seven bytes a row, with eight bytes of the mask's
    // row from its first on, is ORed in a word at a time.
    const bool wordWise = bytes < 8 && glyphStride <= 8 && skip + 8 <= stride;
    for (LONG row = 0; row < glyph.box.bottom - glyph.box.top; ++row) {
      const BYTE* in = bits_.data() + glyph.offset + static_cast<size_t>(row) * glyphStride;
      BYTE* out = mask_.data() + static_cast<size_t>(glyph.box.top - box_.top + row) * stride + skip;
      if (wordWise) {
        // The row is padded to four or eight bytes; its bits past the
        // glyph's width are not its ink.
        const uint64_t row64 = glyphStride == 4 ? uint64_t{LoadBigEndian32(in)} << 32 : LoadBigEndian64(in);
        // Keeps the top glyphWidth bits. The width is at most 56 here, so even after a shift of 7
        // more bits all the ink stays within the word.
        const uint64_t ink = row64 & ~(~uint64_t{0} >> glyphWidth);
        StoreBigEndian64(out, LoadBigEndian64(out) | ink >> bit);
        continue;
      }
      for (size_t k = 0; k < bytes; ++k) {
        const BYTE ink = k + 1 == bytes ? static_cast<BYTE>(in[k] & last) : in[k];
        out[k] |= static_cast<BYTE>(ink >> bit);
        // The bits pushed out of one byte go to the top of the next: with a shift of 5, the low 5
        // bits of the ink. The bound keeps the write within the row.
        if (bit != 0 && skip + k + 1 < stride) out[k + 1] |= static_cast<BYTE>(ink << (8 - bit));
      }
    }
  }
  GLYPHMETRICS metrics{};
  metrics.gmBlackBoxX = static_cast<UINT>(width);
  metrics.gmBlackBoxY = static_cast<UINT>(height);
  // With the place at (0, 0), DrawGlyphBitmap subtracts this y, so the negated top puts the mask
  // back at box_.top.
  metrics.gmptGlyphOrigin = POINT{box_.left, -box_.top};
  DrawGlyphBitmap(dc, POINT{0, 0}, mask_.data(), metrics, info, textColour);
  Clear();
}

DWORD FetchGlyphBitmap(HDC dc, UINT code, bool narrow, UINT format, GLYPHMETRICS* metrics, const MAT2& matrix,
                       std::vector<BYTE>* bits) {
  const auto outline = [&](DWORD size, void* buffer) {
    return narrow ? GetGlyphOutlineA(dc, code, format, metrics, size, buffer, &matrix)
                  : GetGlyphOutlineW(dc, code, format, metrics, size, buffer, &matrix);
  };
  // The buffer only ever grows, so the size of the glyph is the returned value and not
  // bits->size().
  if (bits->size() < kGlyphRoom) bits->resize(kGlyphRoom);
  const DWORD fitted = outline(static_cast<DWORD>(bits->size()), bits->data());
  if (fitted != GDI_ERROR) return fitted;
  // Larger than the room, or no glyph at all: the size tells which.
  const DWORD size = outline(0, nullptr);
  if (size == 0 || size == GDI_ERROR) return size;
  // A glyph over the limit is reported as size 0, the same as one without ink, so the caller skips
  // it and still advances.
  if (size > kMaxGlyphBytes) return 0;
  if (bits->size() < size) bits->resize(size);
  return outline(size, bits->data()) == size ? size : 0;
}

// Packs the list's name pairs into blocks and hands each to send, which must use it before
// returning, because the same memory is filled again. False means only that the block could not be
// allocated; a null list succeeds with nothing sent.
bool SendFaceNameBlocks(HGLOBAL list, const std::function<void(const BYTE*, int)>& send) {
  if (list == nullptr) return true;
  constexpr int kRoom = kFaceNameBlockLimit + kFaceNameBlockSlack;
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[kRoom]);
  if (!block) return false;
  constexpr size_t start = sizeof(WORD);
  const WORD tag = 1;
  std::memcpy(block.get(), &tag, sizeof tag);
  size_t used = start;
  // Closes the block with one extra zero after the last name. Going back to start keeps the
  // leading word for the next block. Names of 2 and 3 characters give 2 + 3 + 4 + 1 = 10 bytes.
  auto flush = [&] {
    block[used++] = 0;
    send(block.get(), static_cast<int>(used));
    used = start;
  };
  TempFontListWalker walker(list);
  TempFontEntry entry;
  while (walker.Next(&entry)) {
    const size_t unique = std::strlen(entry.uniqueName) + 1, own = std::strlen(entry.ownName) + 1;
    const size_t pair = unique + own;
    if (pair + 1 > kRoom - start) continue;  // could never be sent
    // The 1 reserves room for the closing zero, so flush can always write it.
    if (used + pair + 1 > kRoom) flush();
    std::memcpy(block.get() + used, entry.uniqueName, unique);
    std::memcpy(block.get() + used + unique, entry.ownName, own);
    used += pair;
    if (used >= kFaceNameBlockLimit) flush();
  }
  if (used > start) flush();
  return true;
}
