// Reduction of DIBs to the smallest bit depth that holds their colours.
#include "support/gdi/dib/DibReduction.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "support/gdi/BitmapGeometry.h"
#include "support/gdi/dib/DibPixel.h"
#include "support/system/HeapMemory.h"

namespace {

// Finds the distinct colours of a DIB and writes it again at the smallest depth that can hold
// them. ReduceDibBitDepth drives the steps: CollectDibColors fills the caller's colour list,
// TargetDepth picks the depth from the count, OrderBlackAndWhite rearranges the list, and
// WriteReducedDib turns pixels into positions in it. The palette is copied from the same list, so
// the order must be settled before either the palette or the rows are written. Nothing is kept
// between calls.
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
// No pixel has this colour, so the first pixel is always looked at.
constexpr COLORREF kNoColor = 0xFFFFFFFF;
constexpr int kNearestLimit = 48;

// Adds one gap for each full band before the row: with rows of 100 bytes, bands of 10 rows and a
// gap of 8, row 25 starts at 2500 + 2 * 8 = 2516.
const BYTE* RowAddress(const BYTE* bits, int row, DWORD rowLength, int bandRows, DWORD bandGap) {
  size_t offset = static_cast<size_t>(row) * rowLength;
  if (bandRows > 0 && bandGap > 0) offset += static_cast<size_t>(bandGap) * static_cast<size_t>(row / bandRows);
  return bits + offset;
}

int ChannelDistance(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
         std::abs(GetBValue(a) - GetBValue(b));
}

// Pixels must come in rising x from 0: the first pixel of a byte overwrites what was there, and
// later ones only add their bits. At depth 1, index 1 at x = 10 sets bit 0x20 of byte 1.
void PutIndex(BYTE* row, int x, int index, int depth) {
  switch (depth) {
    case 1:
      if ((x & 7) == 0) row[x >> 3] = 0;
      if (index == 1) row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
      break;
    case 4:
      if ((x & 1) == 0)
        row[x >> 1] = static_cast<BYTE>(index << 4);
      else
        row[x >> 1] |= static_cast<BYTE>(index & 0x0F);
      break;
    default:
      row[x] = static_cast<BYTE>(index);
      break;
  }
}

int TargetDepth(int count) {
  if (count <= 2) return 1;
  if (count <= 16) return 4;
  if (count > 256) return 24;
  return 8;
}

// Black first, white last.
void OrderBlackAndWhite(COLORREF* colours, int count, int black, int white) {
  if (black > 0) {
    std::swap(colours[0], colours[black]);
    // If white was at 0, the swap has just moved it to black's old place, so its index must
    // follow: white, red, black has become black, red, white.
    if (white == 0) white = black;
  }
  if (white > 0 && white != count - 1) std::swap(colours[white], colours[count - 1]);
}

}  // namespace

RGBQUAD* GetDibColorTable(BITMAPINFOHEADER* header) {
  return reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(header) + header->biSize);
}

const RGBQUAD* GetDibColorTable(const BITMAPINFOHEADER* header) {
  return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
}

int FindNearestPaletteColor(COLORREF colour, const COLORREF* colours, int count, BOOL allowNearest) {
  for (int i = 0; i < count; ++i)
    if (colours[i] == colour) return i;
  // Black and white must match exactly, so that neither turns into a dark or light grey.
  if (!allowNearest || colour == kBlack || colour == kWhite) return -1;
  // Per channel: a sum of R + G + B would take pure red for pure blue.
  int best = -1;
  // Starting one above the limit lets a distance of 48 pass and 49 fail; the strict comparison
  // below keeps the first of equally near entries.
  int bestDistance = kNearestLimit + 1;
  for (int i = 0; i < count; ++i) {
    const int distance = ChannelDistance(colour, colours[i]);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// Builds the list while searching it: a colour that differs from the pixel before is looked up
// among those found so far and appended when missing. A run of one colour thus costs a single
// search.
BOOL CollectDibColors(const BITMAPINFOHEADER* header, const BYTE* bits, int rows, int width, int bitsPerPixel,
                      DWORD rowLength, int bandRows, DWORD bandGap, COLORREF* colours, int maximum, int* count,
                      int* blackIndex, int* whiteIndex) {
  const RGBQUAD* table = bitsPerPixel <= 8 ? GetDibColorTable(header) : nullptr;
  int found = 0;
  *blackIndex = -1;
  *whiteIndex = -1;
  COLORREF previous = kNoColor;
  for (int row = 0; row < rows; ++row) {
    const BYTE* line = RowAddress(bits, row, rowLength, bandRows, bandGap);
    for (int x = 0; x < width; ++x) {
      const COLORREF colour = DibPixelColor(line, static_cast<DWORD>(x), bitsPerPixel, table);
      if (colour == previous) continue;
      previous = colour;
      if (FindNearestPaletteColor(colour, colours, found, FALSE) >= 0) continue;
      // Tested after the search, so an image with exactly `maximum` colours succeeds; only a
      // further new one ends the scan.
      if (found == maximum) {
        *count = maximum + 1;
        return FALSE;
      }
      if (colour == kBlack) *blackIndex = found;
      if (colour == kWhite) *whiteIndex = found;
      colours[found++] = colour;
    }
  }
  *count = found;
  return TRUE;
}

void WriteReducedDib(const BITMAPINFOHEADER* header, const BYTE* bits, int rows, int width, int bitsPerPixel,
                     DWORD rowLength, BOOL flip, int bandRows, DWORD bandGap, const COLORREF* colours, int count,
                     BYTE* out, DWORD outRowLength, int outBitsPerPixel) {
  const RGBQUAD* table = bitsPerPixel <= 8 ? GetDibColorTable(header) : nullptr;
  for (int row = 0; row < rows; ++row) {
    const BYTE* line = RowAddress(bits, row, rowLength, bandRows, bandGap);
    BYTE* target = out + static_cast<size_t>(flip ? rows - 1 - row : row) * outRowLength;
    // Clears the padding before the pixels are written, because the last four bytes can hold
    // pixels too: 5 pixels of 24 bits take 15 of 16 bytes.
    if (outRowLength >= 4) std::memset(target + outRowLength - 4, 0, 4);
    COLORREF previous = kNoColor;
    int index = 0;
    for (int x = 0; x < width; ++x) {
      const COLORREF colour = DibPixelColor(line, static_cast<DWORD>(x), bitsPerPixel, table);
      if (outBitsPerPixel == 24) {
        target[3 * x] = GetBValue(colour);
        target[3 * x + 1] = GetGValue(colour);
        target[3 * x + 2] = GetRValue(colour);
        continue;
      }
      // A run of equal pixels keeps the index of its first one and saves the search.
      if (colour != previous) {
        previous = colour;
        index = FindNearestPaletteColor(colour, colours, count, FALSE);
        if (index < 0) index = 0;  // the list was made from this image: not reached
      }
      PutIndex(target, x, index, outBitsPerPixel);
    }
  }
}

BOOL ReduceDibBitDepth(const BITMAPINFOHEADER* header, const BYTE* bits, DWORD bitsSize, COLORREF* colours,
                       BYTE** outDib, DWORD* outDibSize) {
  *outDib = nullptr;
  *outDibSize = 0;
  const int depth = header->biBitCount;
  if (header->biCompression != BI_RGB || (depth != 8 && depth != 16 && depth != 24 && depth != 32)) return FALSE;
  DWORD rowLength = 0, imageSize = 0;
  if (!GetDibGeometry(header, nullptr, nullptr, &rowLength, &imageSize) || imageSize > bitsSize) return FALSE;
  const int width = header->biWidth;
  const LONG height = header->biHeight;
  const int rows = static_cast<int>(height < 0 ? -static_cast<LONGLONG>(height) : height);

  int count = 0, black = -1, white = -1;
  if (!CollectDibColors(header, bits, rows, width, depth, rowLength, 0, 0, colours, kDibColorListSize, &count, &black,
                        &white)) {
    // More than 256 colours need 24 bits, no gain for these two depths; 16- and 32-bit images go
    // on with count = 257.
    if (depth == 8 || depth == 24) return FALSE;
  }
  const int target = TargetDepth(count);
  if (depth != 16 && target >= depth) return FALSE;
  if (target <= 8) OrderBlackAndWhite(colours, count, black, white);

  // biHeight keeps its sign in this copy, so the rows stay in their order in memory and are
  // written without a flip.
  BITMAPINFOHEADER reduced = *header;
  reduced.biSize = sizeof(BITMAPINFOHEADER);
  reduced.biBitCount = static_cast<WORD>(target);
  // The old counts would describe the old image.
  reduced.biClrUsed = 0;
  reduced.biSizeImage = 0;
  DWORD paletteBytes = 0, newRowLength = 0, newImageSize = 0;
  if (!GetDibGeometry(&reduced, nullptr, &paletteBytes, &newRowLength, &newImageSize)) return FALSE;
  // Summed in 64 bits so that a size beyond a DWORD is refused instead of wrapping.
  const ULONGLONG total = sizeof(BITMAPINFOHEADER) + static_cast<ULONGLONG>(paletteBytes) + newImageSize;
  if (total > 0xFFFFFFFF) return FALSE;
  // The palette goes into a block of its own: a DIB without a colour table
  // (16, 24, 32 bits) has no room for one after its header.
  BYTE* block = static_cast<BYTE*>(AllocMem(total, TRUE));
  if (block == nullptr) return FALSE;
  std::memcpy(block, &reduced, sizeof reduced);
  RGBQUAD* palette = reinterpret_cast<RGBQUAD*>(block + sizeof(BITMAPINFOHEADER));
  // At 24 bits there is no palette, and count is one more than the list holds.
  for (int i = 0; i < count && target <= 8; ++i)
    palette[i] = RGBQUAD{GetBValue(colours[i]), GetGValue(colours[i]), GetRValue(colours[i]), 0};
  WriteReducedDib(header, bits, rows, width, depth, rowLength, FALSE, 0, 0, colours, count,
                  block + sizeof(BITMAPINFOHEADER) + paletteBytes, newRowLength, target);
  *outDib = block;
  *outDibSize = static_cast<DWORD>(total);
  return TRUE;
}
