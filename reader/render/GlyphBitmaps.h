// The glyph bitmaps of the renderer's glyph output: the grey palettes of
// anti-aliased glyphs, the row order GetGlyphOutline gives (top-down) turned
// into the bottom-up order of a DIB, the drawing of one glyph by raster
// operation, and the blocks of embedded face names sent to a printer.
#pragma once

#include <functional>
#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/glyph_metrics.h"

// A grey palette block: a BITMAPINFOHEADER of an 8-bit DIB and 256 colours.
constexpr int kGreyInfoSize = 1064;
// The top levels of GGO_GRAY4_BITMAP and GGO_GRAY8_BITMAP glyphs.
constexpr int kGrey4TopLevel = 16;
constexpr int kGrey8TopLevel = 64;

// The BITMAPINFO of one-bit glyphs: the header and two colours.
struct GlyphBitmapInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[2];
};

// Fills a kGreyInfoSize block: header (biSize 40, one plane, 8 bits, every
// other field 0) and entry L = (g, g, g, 0) with g = 255 - L * 255 / top
// for L up to `topLevel` (level 0 white, the top level black); the entries
// above it are 0.
void FillGreyInfo(BYTE* info, int topLevel);

// Exchanges two rows of `length` bytes; with `invert` each row receives the
// other's bytes inverted. `a` and `b` may be the same row, which is then
// inverted in place.
void SwapRows(BYTE* a, BYTE* b, DWORD length, BOOL invert);

// The largest glyph bitmap drawn; bigger glyphs are left out.
constexpr DWORD kMaxGlyphBytes = 4u << 20;
// The room a glyph is first fetched into: a text glyph's bitmap fits.
constexpr DWORD kGlyphRoom = 4096;

// A glyph's bitmap in `format` from GetGlyphOutline (A or W by `narrow`)
// on `dc` into `bits`, with its metrics: in one call when it fits the room
// `bits` already have (at least kGlyphRoom; the bitmap comes with the size
// it takes), else after asking for its size. Returns the bitmap's size; 0
// for a glyph that draws nothing (empty, larger than kMaxGlyphBytes, or
// fetched short), GDI_ERROR when the glyph cannot be had.
[[nodiscard]] DWORD FetchGlyphBitmap(HDC dc, UINT code, bool narrow, UINT format, GLYPHMETRICS* metrics,
                                     const MAT2& matrix, std::vector<BYTE>* bits);

// Draws a glyph bitmap from GetGlyphOutline (rows top-down, DWORD-padded;
// they are reordered in place) on `dc` with the glyph's origin at
// `position` (device units): `info` is a GlyphBitmapInfo for one-bit
// glyphs, a grey palette block (FillGreyInfo) for 8-bit ones; its size
// fields are set. One-bit white text is ORed onto the page, black text
// ANDed, and any other colour cut out in black (AND) and then ORed into the
// cut, so that it keeps its colour over coloured ground; grey glyphs are ANDed through their palette tinted with the
// text colour, so that they blend into what lies below without a box.
void DrawGlyphBitmap(HDC dc, POINT position, BYTE* bits, const GLYPHMETRICS& metrics, BITMAPINFO* info,
                     COLORREF textColour);

// The block size at which a face-name block is sent, and the room beyond
// it that its buffer keeps.
constexpr int kFaceNameBlockLimit = 32767;
constexpr int kFaceNameBlockSlack = 256;

// Sends the face names of a TempFontList as blocks: WORD 1, then per font
// its unique face name and its own face name (NUL-terminated), then one
// more NUL. A block is sent once it reaches kFaceNameBlockLimit bytes, and
// after the last font; a pair that does not fit the buffer's room starts a
// new block (a pair longer than a whole buffer is left out). Nothing is
// sent for a null or empty list. `send` gets the block and its size.
// False when the buffer cannot be had.
[[nodiscard]] bool SendFaceNameBlocks(HGLOBAL list, const std::function<void(const BYTE*, int)>& send);

// The one-bit glyphs of a run gathered into one bitmap and drawn by one
// DrawGlyphBitmap: a transfer costs far more to set up than a glyph's few
// pixels cost to combine. The result is the glyphs' one by one: their
// raster operations (AND, OR) give the same pixels whether applied glyph
// after glyph or once to the union of their ink, and a pixel of the box
// that no glyph inks keeps its colour (the AND with white, the OR with
// black; as every raster operation, they clear the byte a 32-bit pixel
// does not use). A run whose box would be much larger than its glyphs
// (spread or turned text) is better drawn glyph by glyph: Add then
// refuses, and the caller draws what it has and starts again.
class CGlyphRunMask {
 public:
  // Forgets what was gathered.
  void Clear();
  // Adds a one-bit glyph (GetGlyphOutline's rows, top-down, DWORD-padded)
  // whose origin is at `position`; false (nothing added) when the box of
  // the run would grow past kMaxBoxPixels or past kMaxBoxToInk times the
  // glyphs' own pixels.
  [[nodiscard]] bool Add(POINT position, const BYTE* bits, const GLYPHMETRICS& metrics);
  // Draws what was gathered as DrawGlyphBitmap draws one glyph, and clears.
  void Draw(HDC dc, BITMAPINFO* info, COLORREF textColour);

  static constexpr long long kMaxBoxPixels = 4 << 20;
  static constexpr long long kMaxBoxToInk = 8;

 private:
  struct Glyph {
    RECT box;       // device pixels
    size_t offset;  // of its rows in bits_
  };
  std::vector<Glyph> glyphs_;
  std::vector<BYTE> bits_;  // the glyphs' rows, each glyph's DWORD-padded
  std::vector<BYTE> mask_;
  RECT box_{};
  long long ink_ = 0;  // the glyphs' own pixels
};
