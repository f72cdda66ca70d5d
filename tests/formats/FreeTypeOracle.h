// FreeType as the independent oracle of the TrueType tests: a face loaded
// from a file or from bytes, and the answers the tests compare with ours.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

namespace vqxtest {

class FreeTypeFace {
 public:
  // Face `index` of the bytes (kept alive by the object).
  FreeTypeFace(std::vector<uint8_t> bytes, int index = 0);
  ~FreeTypeFace();
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  bool Ok() const { return face_ != nullptr; }
  FT_Face Face() const { return face_; }
  long NumGlyphs() const { return face_->num_glyphs; }
  int UnitsPerEm() const { return face_->units_per_EM; }
  unsigned CharIndex(unsigned long character) const { return FT_Get_Char_Index(face_, character); }
  // The advance in font units; -1 when FreeType cannot give it.
  long Advance(unsigned glyph) const;
  std::string GlyphName(unsigned glyph) const;
  // The unscaled outline points and tags; empty for an empty glyph.
  std::vector<long> Outline(unsigned glyph) const;
  // The string of a name record as bytes, empty when missing.
  std::string SfntName(unsigned platform, unsigned encoding, unsigned language, unsigned nameId) const;
  // Every (character, glyph) of the selected Unicode charmap.
  std::vector<std::pair<unsigned long, unsigned>> CharMap() const;

 private:
  std::vector<uint8_t> bytes_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// The bytes of a host file; empty when it cannot be read.
std::vector<uint8_t> ReadHostFile(const std::string& path);

// The fonts of the test fixtures, from the Debian packages that
// scripts/install-deps installs.
extern const char* const kDejaVuSans;
extern const char* const kDejaVuSansMono;
extern const char* const kLiberationSans;
extern const char* const kLiberationMono;
extern const char* const kLiberationSansItalic;
extern const char* const kVlGothic;
extern const char* const kWqyMicroHei;

// Skips the test (with the package to install) when the font is missing.
#define VQX_REQUIRE_FONT(path, package)                                                 \
  do {                                                                                  \
    if (::vqxtest::ReadHostFile(path).empty()) GTEST_SKIP() << "install " << (package); \
  } while (0)

}  // namespace vqxtest
