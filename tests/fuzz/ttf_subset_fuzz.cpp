// libFuzzer target of the TrueType subsetter's output: the bytes as a font
// that parses, cut down to a handful of its glyphs (with their characters,
// in each cmap form the writer asks for), written out as a font file, and
// that file parsed again. A subset that was made must be a font that the
// project's own parser accepts, with the glyphs it was made of, and one
// that FreeType accepts whenever FreeType accepts the font it came from.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/ttf/CTtf.h"
#include "formats/ttf/CTtfTable.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

constexpr int kSlots = 12;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "the subset %s\n", what);
  abort();
}

// The glyphs of the subset: the first glyphs of the font and those of a few
// characters, each slot with its character (0 where none maps to it).
void ChooseSlots(CTtf& font, std::vector<WORD>* unicodes, std::vector<WORD>* glyphs) {
  const WORD count = font.NumGlyphs();
  for (WORD g = 1; g < count && glyphs->size() < kSlots / 2; ++g) {
    glyphs->push_back(g);
    unicodes->push_back(static_cast<WORD>(font.GlyphToChar(g)));
  }
  for (const WORD c : {WORD{'A'}, WORD{'a'}, WORD{' '}, WORD{0xE9}, WORD{0x20AC}, WORD{0x4E00}}) {
    glyphs->push_back(static_cast<WORD>(font.CharToGlyph(c)));
    unicodes->push_back(c);
  }
}

// Whether FreeType takes `bytes` as a font.
bool FreeTypeTakes(const BYTE* bytes, size_t size, FT_Library library) {
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, bytes, static_cast<FT_Long>(size), 0, &face) != 0) return false;
  FT_Done_Face(face);
  return true;
}

void CheckSubset(CTtf& source, int flags, bool freeTypeTakesSource) {
  std::vector<WORD> unicodes, glyphs;
  ChooseSlots(source, &unicodes, &glyphs);
  CTtf font(source);
  if (!font.CreateSubset(unicodes.data(), glyphs.data(), static_cast<int>(glyphs.size()), flags)) return;
  font.DropUnwantedTables();
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!font.GetFontFileData(&data, &size)) return;
  std::vector<BYTE> file(data, data + size);
  FreeTableBlock(data);

  // Parsed in a copy: parsing turns the bytes to native order in place.
  std::vector<BYTE> parsed = file;
  CTtf again(parsed.data(), static_cast<DWORD>(parsed.size()));
  if (!again.Parse()) Fail("does not parse again");
  for (const WORD glyph : glyphs) {
    if (glyph >= again.NumGlyphs()) Fail("lost a glyph it was made of");
  }
  if (!freeTypeTakesSource) return;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) abort();
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, file.data(), static_cast<FT_Long>(file.size()), 0, &face) != 0) {
    Fail("is refused by FreeType, which takes the font it came from");
  }
  if (face->num_glyphs != again.NumGlyphs()) Fail("has another glyph count for FreeType");
  for (const WORD glyph : glyphs) (void)FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::string root = MakeFuzzFolder("ttf_subset");
  setenv("VQX_ROOT", root.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) abort();
  const bool freeTypeTakes = FreeTypeTakes(data, size, library);
  FT_Done_FreeType(library);
  std::vector<BYTE> bytes(data, data + size);
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  if (!font.Parse()) return 0;
  // The cmap forms the PDF writer asks for: format 4, and format 0 with it.
  for (const int flags : {0x10, 0x11, 0x51}) CheckSubset(font, flags, freeTypeTakes);
  return 0;
}
