// FreeType as the oracle of the TrueType tests.
#include "tests/formats/FreeTypeOracle.h"

#include FT_ADVANCES_H
#include FT_SFNT_NAMES_H
#include FT_OUTLINE_H

#include <fstream>
#include <iterator>

namespace vqxtest {

// Loads font bytes into FreeType and answers queries about one face, with metrics and outlines in
// unscaled font units. A caller passes the bytes from ReadHostFile to a FreeTypeFace and checks
// Ok() first, because the queries use face_ without testing it. The object owns the bytes, the
// library and the face together, and its destructor releases the FreeType handles.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuSansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
const char* const kLiberationMono = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";
const char* const kLiberationSansItalic = "/usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf";
const char* const kVlGothic = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";
const char* const kWqyMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

std::vector<uint8_t> ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// FT_New_Memory_Face does not copy its input, so bytes_ must stay unchanged for as long as face_
// lives.
FreeTypeFace::FreeTypeFace(std::vector<uint8_t> bytes, int index) : bytes_(std::move(bytes)) {
  if (FT_Init_FreeType(&library_) != 0) return;
  if (FT_New_Memory_Face(library_, bytes_.data(), static_cast<FT_Long>(bytes_.size()), index, &face_) != 0) {
    face_ = nullptr;
  }
}

FreeTypeFace::~FreeTypeFace() {
  // The face goes first: FT_Done_FreeType also destroys the library's remaining faces.
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

long FreeTypeFace::Advance(unsigned glyph) const {
  FT_Fixed advance = 0;
  // With FT_LOAD_NO_SCALE the result is in font units, not 16.16 pixels.
  return FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &advance) == 0 ? static_cast<long>(advance) : -1;
}

std::string FreeTypeFace::GlyphName(unsigned glyph) const {
  char name[256] = {};
  return FT_Get_Glyph_Name(face_, glyph, name, sizeof name) == 0 ? name : "";
}

std::vector<long> FreeTypeFace::Outline(unsigned glyph) const {
  std::vector<long> points;
  // A single -1 marks a failed load; a real outline has a multiple of three values.
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return {-1};
  const FT_Outline& outline = face_->glyph->outline;
  for (int i = 0; i < outline.n_points; ++i) {
    points.push_back(outline.points[i].x);
    points.push_back(outline.points[i].y);
    // The low two tag bits give the point type: on the curve, or a conic or cubic control point.
    points.push_back(outline.tags[i] & 3);
  }
  return points;
}

std::string FreeTypeFace::SfntName(unsigned platform, unsigned encoding, unsigned language, unsigned nameId) const {
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face_);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face_, i, &name) != 0) continue;
    if (name.platform_id == platform && name.encoding_id == encoding && name.language_id == language &&
        name.name_id == nameId) {
      // The record's bytes carry no terminator, so the length is passed explicitly.
      return std::string(reinterpret_cast<const char*>(name.string), name.string_len);
    }
  }
  return "";
}

std::vector<std::pair<unsigned long, unsigned>> FreeTypeFace::CharMap() const {
  std::vector<std::pair<unsigned long, unsigned>> map;
  FT_UInt glyph = 0;
  // FreeType reports the end of the charmap by setting the glyph to 0.
  for (FT_ULong c = FT_Get_First_Char(face_, &glyph); glyph != 0; c = FT_Get_Next_Char(face_, c, &glyph)) {
    map.push_back({c, glyph});
  }
  return map;
}

}  // namespace vqxtest
