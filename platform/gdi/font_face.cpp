// Font files opened with FreeType, for the GDI font functions.
#include "platform/gdi/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H

#include <mutex>

#include "platform/base/error.h"
#include "platform/gdi/objects.h"

namespace platform {
namespace {

// One lock for all use of FreeType here, as a library and its faces must not be used by several
// threads at once. It is not recursive: the FontFace methods and SummarizeFontFile take it
// themselves and must not call one another while holding it, and the helpers below expect it to be
// held.
std::mutex& FreeTypeLock() {
  static std::mutex lock;
  return lock;
}

// The process's FreeType library, made on first use under the lock.
FT_Library Library() {
  static FT_Library library = nullptr;
  // After a failure the pointer stays null, so the next call tries again.
  if (library == nullptr && FT_Init_FreeType(&library) != 0) library = nullptr;
  return library;
}

FT_Face Face(void* face) { return static_cast<FT_Face>(face); }

// Names of platforms 0 (Unicode) and 3 (Windows) are big-endian UTF-16: the bytes 0x00 0x41 give
// U+0041. The string has no terminating NUL, so only string_len ends it.
std::u16string DecodeName(const FT_SfntName& name) {
  std::u16string text;
  if (name.platform_id == 0 || name.platform_id == 3) {
    // Testing i + 1 drops an odd last byte and copes with a length of 0.
    for (FT_UInt i = 0; i + 1 < name.string_len; i += 2) {
      text.push_back(static_cast<char16_t>((name.string[i] << 8) | name.string[i + 1]));
    }
  } else {
    // Macintosh names of fonts are ASCII in practice; other bytes keep their value.
    for (FT_UInt i = 0; i < name.string_len; ++i) text.push_back(name.string[i]);
  }
  return text;
}

// A null text gives an empty string. The unsigned cast keeps byte 0xE9 as U+00E9, where a signed
// char would become 0xFFE9.
std::u16string Latin1(const char* text) {
  std::u16string out;
  for (; text && *text; ++text) out.push_back(static_cast<unsigned char>(*text));
  return out;
}

// A name: Windows English first, then any Windows name, then Macintosh.
std::u16string BestName(FT_Face face, FT_UShort nameId) {
  int best = -1;
  std::u16string result;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != nameId) continue;
    int rank = 0;
    if (name.platform_id == 3) rank = name.language_id == 0x409 ? 3 : 2;
    if (name.platform_id == 1) rank = 1;
    // Strictly greater, so the first of several names with equal rank is kept.
    if (rank > best) {
      best = rank;
      result = DecodeName(name);
    }
  }
  // Rank 0, a name of some other platform, counts as no name, and the caller falls back to what
  // FreeType reports.
  return best > 0 ? result : std::u16string();
}

std::u16string WindowsFamily(FT_Face face) {
  std::u16string family = BestName(face, 1);
  return family.empty() ? Latin1(face->family_name) : family;
}

// A table tag of GetFontData (bytes in file order, little-endian DWORD) as
// FreeType takes it.
FT_ULong FreeTypeTag(DWORD table) {
  // Reverses the byte order: "glyf" arrives as 0x66796C67 and leaves as 0x676C7966.
  return FT_MAKE_TAG(table & 0xFF, (table >> 8) & 0xFF, (table >> 16) & 0xFF, table >> 24);
}

constexpr DWORD kCollectionTag = 0x66637474;  // "ttcf" in file order

}  // namespace

// The style, metrics and family are read once here; later calls use the open face for glyphs,
// advances, names and file data. Null when FreeType cannot open the face.
std::shared_ptr<FontFace> FontFace::Open(const std::string& hostPath, int index) {
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_Library library = Library();
  FT_Face face = nullptr;
  if (library == nullptr || FT_New_Face(library, hostPath.c_str(), index, &face) != 0) return nullptr;
  std::shared_ptr<FontFace> result(new FontFace());
  result->hostPath_ = hostPath;
  result->index_ = index;
  result->face_ = face;
  result->sfnt_ = FT_IS_SFNT(face);
  // The symbol map is tried only when there is no Unicode map, so symbolOnly_ means that GlyphOf
  // is looking in a symbol map.
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    result->symbolOnly_ = FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
  }
  result->bold_ = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  result->italic_ = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  result->kerning_ = FT_HAS_KERNING(face);
  result->unitsPerEm_ = face->units_per_EM;
  // FreeType's descender is normally negative, so an ascender of 1900 and a descender of -500 give
  // 2400 font units.
  result->cellHeight_ = face->ascender - face->descender;
  result->family_ = result->sfnt_ ? WindowsFamily(face) : Latin1(face->family_name);
  FT_ULong glyf = 0;
  // A null buffer with length 0 only asks for the table's size, so success means that the table
  // exists.
  result->trueTypeOutlines_ =
      result->sfnt_ && FT_Load_Sfnt_Table(face, FT_MAKE_TAG('g', 'l', 'y', 'f'), 0, nullptr, &glyf) == 0;
  return result;
}

FontFace::~FontFace() {
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_Done_Face(Face(face_));
}

DWORD FontFace::Data(DWORD table, DWORD offset, void* buffer, DWORD size) const {
  if (!sfnt_) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_Face face = Face(face_);
  const bool whole = table == 0 || table == kCollectionTag;
  // FreeType takes tag 0 as the whole file. Table 0 and "ttcf" both read that way and differ only
  // in where they start.
  const FT_ULong tag = whole ? 0 : FreeTypeTag(table);
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  FT_ULong start = 0;
  if (whole) {
    BYTE header[12] = {};
    FT_ULong headerLength = sizeof header;
    const bool collection = length >= sizeof header && FT_Load_Sfnt_Table(face, 0, 0, header, &headerLength) == 0 &&
                            header[0] == 't' && header[1] == 't' && header[2] == 'c' && header[3] == 'f';
    if (table == kCollectionTag && !collection) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return GDI_ERROR;
    }
    if (table == 0 && collection) {
      // Windows gives a member from its own offset table on.
      BYTE entry[4] = {};
      FT_ULong entryLength = sizeof entry;
      // A collection starts with a 12-byte header, then a 4-byte offset for each member, so member
      // 2 has its entry at byte 20.
      const FT_ULong at = 12 + 4 * static_cast<FT_ULong>(index_);
      if (FT_Load_Sfnt_Table(face, 0, at, entry, &entryLength) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return GDI_ERROR;
      }
      start = (FT_ULong(entry[0]) << 24) | (FT_ULong(entry[1]) << 16) | (FT_ULong(entry[2]) << 8) | entry[3];
      // Keeps the unsigned subtraction below from wrapping when the entry points past the end;
      // nothing is then available and the call fails.
      if (start > length) start = length;
    }
  }
  const FT_ULong available = length - start;
  // Also keeps the next subtraction from wrapping. In a 1000-byte file with the member at 200,
  // offset 700 leaves 100 bytes.
  if (offset >= available) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  const FT_ULong rest = available - offset;
  if (buffer == nullptr || size == 0) return static_cast<DWORD>(rest);
  // Never 0 here, as both `rest` and `size` are above 0; FreeType would take a length of 0 as a
  // question for the size and copy nothing.
  FT_ULong count = rest < size ? rest : size;
  if (FT_Load_Sfnt_Table(face, tag, start + offset, static_cast<FT_Byte*>(buffer), &count) != 0) {
    SetLastError(ERROR_READ_FAULT);
    return GDI_ERROR;
  }
  return static_cast<DWORD>(count);
}

// Only the family (1) and style (2) names have a fallback; any other missing name gives an empty
// string.
std::u16string FontFace::Name(int nameId) const {
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_Face face = Face(face_);
  std::u16string name = sfnt_ ? BestName(face, static_cast<FT_UShort>(nameId)) : std::u16string();
  if (name.empty() && nameId == 1) name = family_;
  if (name.empty() && nameId == 2) name = Latin1(face->style_name);
  return name;
}

WORD FontFace::GlyphOf(DWORD character) const {
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_Face face = Face(face_);
  if (face->charmap == nullptr) return 0;
  FT_UInt glyph = FT_Get_Char_Index(face, character);
  // Symbol fonts keep their characters from U+F000 on, so 0x41 is looked up again as U+F041.
  if (glyph == 0 && symbolOnly_ && character < 0x100) glyph = FT_Get_Char_Index(face, 0xF000 + character);
  return static_cast<WORD>(glyph);
}

int FontFace::Advance(WORD glyph) const {
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_Fixed advance = 0;
  // FT_LOAD_NO_SCALE gives the advance in font units, so no size has to be set on the face first.
  if (FT_Get_Advance(Face(face_), glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return static_cast<int>(advance);
}

// An early failure leaves both outputs untouched, so callers start with a count of 0, as FacesOf
// does.
bool SummarizeFontFile(const std::string& hostPath, std::unique_ptr<FaceSummary[]>* faces, int* count) {
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_Library library = Library();
  FT_Face probe = nullptr;
  // Index -1 opens no particular face; it only checks the file and tells how many faces it has.
  if (library == nullptr || FT_New_Face(library, hostPath.c_str(), -1, &probe) != 0) return false;
  const int total = static_cast<int>(probe->num_faces);
  FT_Done_Face(probe);
  if (total <= 0) return false;
  faces->reset(new FaceSummary[total]);
  *count = 0;
  for (int i = 0; i < total; ++i) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, hostPath.c_str(), i, &face) != 0) continue;
    // Faces that fail to open are skipped, so the array position can differ from summary.index. If
    // the second of three fails, the two entries have indexes 0 and 2.
    FaceSummary& summary = (*faces)[(*count)++];
    summary.index = i;
    summary.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    summary.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    FT_ULong glyf = 0;
    summary.trueType =
        FT_IS_SFNT(face) && FT_Load_Sfnt_Table(face, FT_MAKE_TAG('g', 'l', 'y', 'f'), 0, nullptr, &glyf) == 0;
    // GDI knows a family by name ID 1 alone (a renamed embedded font keeps
    // its typographic family elsewhere); FreeType's family only without one.
    const FT_UInt names = FT_Get_Sfnt_Name_Count(face);
    // Family names in every language and platform are taken, up to eight, so that FindPrivate can
    // match a localized name too.
    for (FT_UInt n = 0; n < names && summary.nameCount < 8; ++n) {
      FT_SfntName name;
      if (FT_Get_Sfnt_Name(face, n, &name) == 0 && name.name_id == 1) {
        summary.names[summary.nameCount++] = DecodeName(name);
      }
    }
    if (summary.nameCount == 0) summary.names[summary.nameCount++] = Latin1(face->family_name);
    FT_Done_Face(face);
  }
  return *count > 0;
}

}  // namespace platform
