// A font file opened with FreeType: what the GDI font functions read from a
// realized font (file data, family name, character-to-glyph mapping,
// advances). All FreeType calls of the platform run under one lock, since a
// FreeType library object is not thread-safe.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/drawing/path_data.h"

namespace platform {

class FontFace {
 public:
  // Opens face `index` of the file at a host path; null when FreeType
  // cannot read it. The last kRecentFaces faces opened are kept and handed
  // out again (with the glyphs they rendered) while their file has the
  // same identity, size and modification time.
  [[nodiscard]] static std::shared_ptr<FontFace> Open(const std::string& hostPath, int index);
  static constexpr size_t kRecentFaces = 16;
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& HostPath() const { return hostPath_; }
  int Index() const { return index_; }
  // TrueType or OpenType (sfnt) data, which GetFontData can give.
  bool IsSfnt() const { return sfnt_; }
  // GetFontData's rules for `table`, `offset`, `buffer` and `size`.
  [[nodiscard]] DWORD Data(DWORD table, DWORD offset, void* buffer, DWORD size) const;
  // The Windows family name (name ID 1, English first), else FreeType's.
  const std::u16string& Family() const { return family_; }
  // A name of the name table (Windows English first), "" when none; name
  // ID 1 and 2 fall back to FreeType's family and style.
  std::u16string Name(int nameId) const;
  // Glyph outlines in a glyf table (not CFF): what the PDF writer can embed.
  bool TrueTypeOutlines() const { return trueTypeOutlines_; }
  bool Bold() const { return bold_; }
  bool Italic() const { return italic_; }
  // The glyph of a character from the Unicode cmap, or from the symbol cmap
  // (also at U+F000 + code) when the font has only that; 0 when none.
  // Characters below kKnownCharacters are looked up once.
  WORD GlyphOf(DWORD character) const;
  static constexpr DWORD kKnownCharacters = 0x3000;
  // The glyph's advance in font units; 0 for an unknown glyph. Each
  // glyph's is read once.
  int Advance(WORD glyph) const;
  int UnitsPerEm() const { return unitsPerEm_; }
  // Ascender minus descender in font units (the cell height).
  int CellHeight() const { return cellHeight_; }
  bool HasKerning() const { return kerning_; }

  // A glyph's coverage (0-255 a pixel, rows top-down) at an em of
  // `emPixels` device pixels, widened by `xScale` and turned by `angle`
  // radians counter-clockwise; `grey` asks for grey levels, else every
  // pixel is 0 or 255. The image's top-left pixel is `left` right of and
  // `top` above the origin. False for an unknown glyph, and for one whose
  // image would be over kMaxGlyphPixels (a glyph is rendered whole, however
  // little of it is drawn: an absurd size in a damaged job must not take
  // gigabytes and seconds). The face keeps up to kGlyphCacheSize images it
  // rendered (hinting a glyph at a size runs the font's programs, which
  // costs far more than a copy) in up to kGlyphCacheBytes, at up to
  // kCachedStrikes sizes and transforms, and forgets them all when any is
  // full.
  struct GlyphImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<BYTE> coverage;
    // Images that are not grey also as one-bit rows (PackGlyphRows), which
    // is how GetGlyphOutline hands them out.
    std::vector<BYTE> bits;
    bool ink = false;  // some coverage is not 0
  };
  [[nodiscard]] bool RenderGlyph(WORD glyph, double emPixels, double xScale, double angle, bool grey,
                                 GlyphImage* out) const;
  // The same image as the cache holds it, without a copy; null for an
  // unknown glyph. The image stays valid while the pointer is held.
  [[nodiscard]] std::shared_ptr<const GlyphImage> RenderedGlyph(WORD glyph, double emPixels, double xScale,
                                                                double angle, bool grey) const;
  static constexpr size_t kGlyphCacheSize = 2048;
  static constexpr size_t kCachedStrikes = 64;
  static constexpr size_t kGlyphCacheBytes = 64u << 20;
  static constexpr double kMaxGlyphPixels = 1 << 24;  // a 4096-pixel square
  // The glyph's outline under the same transform, appended to `path` in
  // device pixels (y down) from the origin (originX, originY).
  [[nodiscard]] bool AppendGlyphOutline(WORD glyph, double emPixels, double xScale, double angle, double originX,
                                        double originY, PathData* path) const;
  // Underline and strike-out offsets above the baseline and thicknesses,
  // in font units.
  void LineMetrics(int* underlinePosition, int* underlineThickness, int* strikePosition, int* strikeThickness) const;

 private:
  FontFace() = default;
  // Open without the list of recent faces; the caller holds the FreeType lock.
  [[nodiscard]] static std::shared_ptr<FontFace> OpenUnlocked(const std::string& hostPath, int index);
  [[nodiscard]] bool LoadWhole(std::string* bytes) const;

  std::string hostPath_;
  int index_ = 0;
  void* face_ = nullptr;  // FT_Face
  bool sfnt_ = false;
  bool symbolOnly_ = false;
  bool trueTypeOutlines_ = false;
  bool bold_ = false;
  bool italic_ = false;
  bool kerning_ = false;
  int unitsPerEm_ = 0;
  int cellHeight_ = 0;
  std::u16string family_;
  // Glyphs of characters below kKnownCharacters and advances of glyphs,
  // -1 until first asked for; read without the FreeType lock.
  std::unique_ptr<std::atomic<int32_t>[]> knownGlyphs_;
  std::unique_ptr<std::atomic<int32_t>[]> knownAdvances_;
  long glyphCount_ = 0;
  // Rendered glyphs: the em, widening, angle and greyness they were
  // rendered at (a strike) are found once a call among the few in use,
  // then the glyph by an integer key of the strike's index and the glyph.
  // Guarded by the FreeType lock.
  struct Strike {
    double emPixels, xScale, angle;
    bool grey;
  };
  [[nodiscard]] uint32_t StrikeKey(double emPixels, double xScale, double angle, bool grey) const;
  mutable std::vector<Strike> strikes_;
  mutable size_t lastStrike_ = 0;
  mutable std::unordered_map<uint32_t, std::shared_ptr<const GlyphImage>> glyphCache_;
  mutable size_t glyphCacheBytes_ = 0;  // the cached images' coverage and bits
};

// The family names (name ID 1 of every platform; FreeType's family name
// for a face without one) and the style of each face of a font file, for the private list.
struct FaceSummary {
  int index = 0;
  std::u16string names[8];
  int nameCount = 0;
  bool bold = false;
  bool italic = false;
  bool trueType = false;  // glyf outlines
};
// Reads the summaries of every face of a file; false when it is no font.
[[nodiscard]] bool SummarizeFontFile(const std::string& hostPath, std::unique_ptr<FaceSummary[]>* faces, int* count);

}  // namespace platform
