// Font files opened with FreeType, for the GDI font functions.
#include "platform/gdi/text/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

#include "platform/base/error.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/glyph_metrics.h"
#include "platform/gdi/objects.h"

namespace platform {
namespace {

// A table of `count` entries, each -1 (not known yet); null without memory.
std::unique_ptr<std::atomic<int32_t>[]> Unknown(size_t count) {
  // An empty table still gets one entry, so a null result means that memory ran out and not that
  // the font has no glyphs.
  std::unique_ptr<std::atomic<int32_t>[]> table(new (std::nothrow) std::atomic<int32_t>[count == 0 ? 1 : count]);
  if (table)
    for (size_t i = 0; i < (count == 0 ? 1 : count); ++i) table[i].store(-1, std::memory_order_relaxed);
  return table;
}

// One plain, non-recursive mutex: a thread that already holds it must not call a function that
// takes it again. That is why OpenUnlocked and StrikeKey leave the locking to their callers.
std::mutex& FreeTypeLock() {
  static std::mutex lock;
  return lock;
}

// The process's FreeType library, made on first use under the lock.
FT_Library Library() {
  static FT_Library library = nullptr;
  // After a failed start the pointer stays null, so the next call tries again.
  if (library == nullptr && FT_Init_FreeType(&library) != 0) library = nullptr;
  return library;
}

// The header keeps the face as a plain pointer and so needs no FreeType headers; this turns it
// back.
FT_Face Face(void* face) { return static_cast<FT_Face>(face); }

std::u16string DecodeName(const FT_SfntName& name) {
  std::u16string text;
  // Unicode (0) and Windows (3) names are stored as big-endian 16-bit units: the bytes 00 41
  // become U+0041. An odd byte at the end is dropped.
  if (name.platform_id == 0 || name.platform_id == 3) {
    for (FT_UInt i = 0; i + 1 < name.string_len; i += 2) {
      text.push_back(static_cast<char16_t>((name.string[i] << 8) | name.string[i + 1]));
    }
  } else {
    // Macintosh names of fonts are ASCII in practice; other bytes keep their value.
    for (FT_UInt i = 0; i < name.string_len; ++i) text.push_back(name.string[i]);
  }
  return text;
}

// Null gives an empty string. Going through unsigned char keeps the byte 0xE9 as U+00E9; a signed
// char would be sign-extended to 0xFFE9.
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
    // Only a strictly better rank replaces the name, so among equals the first in the table wins.
    if (rank > best) {
      best = rank;
      result = DecodeName(name);
    }
  }
  // Names of platforms other than Windows and Macintosh have rank 0 and count as none, which lets
  // callers use their own fallback.
  return best > 0 ? result : std::u16string();
}

std::u16string WindowsFamily(FT_Face face) {
  std::u16string family = BestName(face, 1);
  return family.empty() ? Latin1(face->family_name) : family;
}

// A table tag of GetFontData (bytes in file order, little-endian DWORD) as
// FreeType takes it.
FT_ULong FreeTypeTag(DWORD table) {
  // The two sides order the bytes oppositely: "glyf" arrives as 0x66796C67 and leaves as
  // 0x676C7966.
  return FT_MAKE_TAG(table & 0xFF, (table >> 8) & 0xFF, (table >> 16) & 0xFF, table >> 24);
}

constexpr DWORD kCollectionTag = 0x66637474;  // "ttcf" in file order

}  // namespace

namespace {

// A face opened lately, and the file it was read from as it was then.
struct RecentFace {
  std::string hostPath;
  int index = 0;
  // The file's state from just before it was opened, which a later Open compares with the state on
  // disk.
  struct stat file {};
  std::shared_ptr<FontFace> face;
};

// A file replaced by another has a different inode, and one rewritten in place shows it by its
// size or its modification time.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The faces opened last, newest first, under the FreeType lock. Never
// destroyed: faces must not outlive the lock at exit.
std::vector<RecentFace>& RecentFaces() {
  // The vector is allocated and left in place at exit, so no face destructor runs from here after
  // the static mutex is gone.
  static auto* faces = new std::vector<RecentFace>();
  return *faces;
}

}  // namespace

std::shared_ptr<FontFace> FontFace::Open(const std::string& hostPath, int index) {
  // Fonts are created anew for every page that draws text; opening the
  // file again would parse it and lose its rendered glyphs each time, so
  // the faces opened last are handed out again while their file is the
  // same. A face dropped from the list dies after the lock is released.
  std::shared_ptr<FontFace> dropped;
  // The state is read before the file is opened. If the file changes in between, the older state
  // is what gets stored, and the next Open sees a difference and reads the file again.
  struct stat file {};
  // Without a file state nothing can be compared, so the list is then neither searched nor added
  // to.
  const bool known = stat(hostPath.c_str(), &file) == 0;
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  std::vector<RecentFace>& recent = RecentFaces();
  for (size_t i = 0; known && i < recent.size(); ++i) {
    if (recent[i].index != index || recent[i].hostPath != hostPath || !SameFile(recent[i].file, file)) continue;
    // Moves entry i to the front and shifts the ones before it back by one: with i = 2, A B C D
    // becomes C A B D. The last entry is thus the one unused for longest, which is the one dropped
    // below.
    std::rotate(recent.begin(), recent.begin() + static_cast<ptrdiff_t>(i),
                recent.begin() + static_cast<ptrdiff_t>(i) + 1);
    return recent.front().face;
  }
  std::shared_ptr<FontFace> opened = OpenUnlocked(hostPath, index);
  if (opened && known) {
    if (recent.size() >= kRecentFaces) {
      // The destructor of a face takes the lock that is held here. The reference moves to a
      // variable declared before the guard, which is therefore destroyed after the guard has
      // released the lock.
      dropped = std::move(recent.back().face);
      recent.pop_back();
    }
    recent.insert(recent.begin(), RecentFace{hostPath, index, file, opened});
  }
  return opened;
}

std::shared_ptr<FontFace> FontFace::OpenUnlocked(const std::string& hostPath, int index) {
  FT_Library library = Library();
  FT_Face face = nullptr;
  if (library == nullptr || FT_New_Face(library, hostPath.c_str(), index, &face) != 0) return nullptr;
  std::shared_ptr<FontFace> result(new FontFace());
  result->hostPath_ = hostPath;
  result->index_ = index;
  result->face_ = face;
  result->sfnt_ = FT_IS_SFNT(face);
  // A Unicode cmap is preferred. The symbol cmap is tried only without one, and GlyphOf then also
  // looks for codes at 0xF000 and up.
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    result->symbolOnly_ = FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
  }
  result->bold_ = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  result->italic_ = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  result->kerning_ = FT_HAS_KERNING(face);
  result->unitsPerEm_ = face->units_per_EM;
  // FreeType's descender is normally negative, so the subtraction adds the two parts: 1854 and
  // -434 give 2288.
  result->cellHeight_ = face->ascender - face->descender;
  result->family_ = result->sfnt_ ? WindowsFamily(face) : Latin1(face->family_name);
  FT_ULong glyf = 0;
  // With no buffer and a length of 0 FreeType only reports the table's size, so this tests that
  // the table exists without reading it.
  result->trueTypeOutlines_ =
      result->sfnt_ && FT_Load_Sfnt_Table(face, FT_MAKE_TAG('g', 'l', 'y', 'f'), 0, nullptr, &glyf) == 0;
  // Glyph indices are WORDs, so a table of 0x10000 entries covers every index that Advance can be
  // given.
  result->glyphCount_ = std::clamp<long>(face->num_glyphs, 0, 0x10000);
  result->knownGlyphs_ = Unknown(kKnownCharacters);
  result->knownAdvances_ = Unknown(static_cast<size_t>(result->glyphCount_));
  if (!result->knownGlyphs_ || !result->knownAdvances_) return nullptr;
  return result;
}

FontFace::~FontFace() {
  // Closing a face changes the library's own records, so it needs the lock like the other FreeType
  // calls.
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_Done_Face(Face(face_));
}

// Works in two steps: first find the length of the table or file and where the wanted data starts
// in it, then answer with the size or copy the bytes.
DWORD FontFace::Data(DWORD table, DWORD offset, void* buffer, DWORD size) const {
  if (!sfnt_) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_Face face = Face(face_);
  // Tag 0 makes FreeType address the file as a whole, with offsets counted from its first byte.
  // Both special values of `table` are served that way.
  const bool whole = table == 0 || table == kCollectionTag;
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
    // Asking for the collection is an error when the file holds a single font.
    if (table == kCollectionTag && !collection) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return GDI_ERROR;
    }
    if (table == 0 && collection) {
      // Windows gives a member from its own offset table on.
      BYTE entry[4] = {};
      FT_ULong entryLength = sizeof entry;
      // A collection header is 12 bytes, followed by one 4-byte offset for each member: the offset
      // of member 2 is at byte 20.
      const FT_ULong at = 12 + 4 * static_cast<FT_ULong>(index_);
      if (FT_Load_Sfnt_Table(face, 0, at, entry, &entryLength) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return GDI_ERROR;
      }
      // The offset is stored big-endian. It comes from the file, so one past the end is cut to the
      // length, which leaves nothing available and fails in the test below.
      start = (FT_ULong(entry[0]) << 24) | (FT_ULong(entry[1]) << 16) | (FT_ULong(entry[2]) << 8) | entry[3];
      if (start > length) start = length;
    }
  }
  const FT_ULong available = length - start;
  // This also keeps the subtraction below from wrapping around, as the values are unsigned.
  if (offset >= available) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  const FT_ULong rest = available - offset;
  // Without a buffer the caller is asking for the size, which is what remains after `offset`.
  if (buffer == nullptr || size == 0) return static_cast<DWORD>(rest);
  // A short buffer gets a part: with 100 bytes left and a size of 40, 40 are copied and returned.
  // The count is above 0 here, which matters because FreeType takes a length of 0 as a question
  // for the size.
  FT_ULong count = rest < size ? rest : size;
  if (FT_Load_Sfnt_Table(face, tag, start + offset, static_cast<FT_Byte*>(buffer), &count) != 0) {
    SetLastError(ERROR_READ_FAULT);
    return GDI_ERROR;
  }
  return static_cast<DWORD>(count);
}

std::u16string FontFace::Name(int nameId) const {
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_Face face = Face(face_);
  std::u16string name = sfnt_ ? BestName(face, static_cast<FT_UShort>(nameId)) : std::u16string();
  // The family was settled when the face was opened, with its own fallback, and is used here for
  // name ID 1.
  if (name.empty() && nameId == 1) name = family_;
  if (name.empty() && nameId == 2) name = Latin1(face->style_name);
  return name;
}

WORD FontFace::GlyphOf(DWORD character) const {
  std::atomic<int32_t>* known = character < kKnownCharacters ? &knownGlyphs_[character] : nullptr;
  if (known) {
    // Relaxed order is enough, since each entry stands alone and no other data is published with
    // it. Two threads that both find -1 look up the same glyph and store the same value.
    const int32_t glyph = known->load(std::memory_order_relaxed);
    if (glyph >= 0) return static_cast<WORD>(glyph);
  }
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_Face face = Face(face_);
  FT_UInt glyph = 0;
  // A face without a selected cmap gives glyph 0 for every character.
  if (face->charmap != nullptr) {
    glyph = FT_Get_Char_Index(face, character);
    // Symbol fonts often place their characters in the private area: 0x41 is then found at 0xF041.
    if (glyph == 0 && symbolOnly_ && character < 0x100) glyph = FT_Get_Char_Index(face, 0xF000 + character);
  }
  // Glyph 0 is stored too, so a character the font lacks is also looked up once. The WORD cast
  // keeps the entry from being negative, which would read as unknown.
  if (known) known->store(static_cast<WORD>(glyph), std::memory_order_relaxed);
  return static_cast<WORD>(glyph);
}

int FontFace::Advance(WORD glyph) const {
  // An index outside the font has no entry and goes to FreeType on each call, which refuses it and
  // so gives 0.
  std::atomic<int32_t>* known = glyph < glyphCount_ ? &knownAdvances_[glyph] : nullptr;
  if (known) {
    const int32_t advance = known->load(std::memory_order_relaxed);
    if (advance >= 0) return advance;
  }
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_Fixed advance = 0;
  // Unscaled loading gives font units, independent of whatever size a rendering last set on the
  // face.
  if (FT_Get_Advance(Face(face_), glyph, FT_LOAD_NO_SCALE, &advance) != 0) advance = 0;
  // Font units fit 16 bits; a value that does not is read each time.
  if (known && advance >= 0 && advance <= 0x7FFFFFFF)
    known->store(static_cast<int32_t>(advance), std::memory_order_relaxed);
  return static_cast<int>(advance);
}

bool SummarizeFontFile(const std::string& hostPath, std::unique_ptr<FaceSummary[]>* faces, int* count) {
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_Library library = Library();
  FT_Face probe = nullptr;
  // With index -1 FreeType opens no particular face but tells how many the file has.
  if (library == nullptr || FT_New_Face(library, hostPath.c_str(), -1, &probe) != 0) return false;
  const int total = static_cast<int>(probe->num_faces);
  FT_Done_Face(probe);
  if (total <= 0) return false;
  // Sized for all faces in the file; `count` can end up smaller, because faces that do not open
  // are skipped.
  faces->reset(new FaceSummary[total]);
  *count = 0;
  for (int i = 0; i < total; ++i) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, hostPath.c_str(), i, &face) != 0) continue;
    // Summaries are packed without gaps, so the position in the array can differ from the face's
    // index in the file, which is kept in `index`.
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
    // Name ID 1 is taken from all platforms and languages, so a face can be found by a localized
    // name as well. Names beyond the eighth are left out.
    for (FT_UInt n = 0; n < names && summary.nameCount < 8; ++n) {
      FT_SfntName name;
      if (FT_Get_Sfnt_Name(face, n, &name) == 0 && name.name_id == 1) {
        summary.names[summary.nameCount++] = DecodeName(name);
      }
    }
    // Every summary thus has at least one entry, though it is empty if FreeType has no family name
    // either.
    if (summary.nameCount == 0) summary.names[summary.nameCount++] = Latin1(face->family_name);
    FT_Done_Face(face);
  }
  return *count > 0;
}

namespace {

// The em size and transform of a rendering, set on the face under the lock.
bool PrepareFace(FT_Face face, WORD glyph, double emPixels, double xScale, double angle, FT_Int32 load) {
  // Written as a negation so that a NaN em size is refused as well.
  if (glyph >= face->num_glyphs || !(emPixels > 0) || emPixels > 65535) return false;
  // Sizes are in 1/64 units, and at 72 dpi a point is a pixel: 12.5 pixels are passed as 800. The
  // width of 0 means the same as the height.
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(emPixels * 64)), 72, 72) != 0) return false;
  FT_Matrix matrix;
  const double c = std::cos(angle), s = std::sin(angle);
  // The matrix is in 16.16 fixed point, where 65536 is 1. It widens first and then turns, so the
  // widening follows the glyph's own baseline. A quarter turn at xScale 1 gives xx 0, xy -65536,
  // yx 65536 and yy 0, which takes (1, 0) to (0, 1).
  matrix.xx = static_cast<FT_Fixed>(std::lround(xScale * c * 65536));
  matrix.xy = static_cast<FT_Fixed>(std::lround(-s * 65536));
  matrix.yx = static_cast<FT_Fixed>(std::lround(xScale * s * 65536));
  matrix.yy = static_cast<FT_Fixed>(std::lround(c * 65536));
  FT_Set_Transform(face, &matrix, nullptr);
  const FT_Error error = FT_Load_Glyph(face, glyph, load | FT_LOAD_NO_BITMAP);
  // The transform stays on the face until it is replaced, so it is reset even when loading failed;
  // later users of the shared face must not inherit it.
  FT_Set_Transform(face, nullptr, nullptr);
  return error == 0;
}

// What the outline callbacks share during one decomposition: the target path, the origin and
// whether a figure has been started.
struct OutlineSink {
  PathData* path;
  double x, y;
  bool open = false;
  // Turns 1/64 pixels with y up into pixels with y down: (96, 64) at the origin (10, 20) becomes
  // (11.5, 19).
  void Point(const FT_Vector* v, double* px, double* py) const {
    *px = x + v->x / 64.0;
    *py = y - v->y / 64.0;
  }
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* sink = static_cast<OutlineSink*>(user);
  // FreeType reports only the start of a contour, not its end. The next start therefore closes the
  // figure before it, and AppendGlyphOutline closes the last one.
  if (sink->open) sink->path->types.back() |= PT_CLOSEFIGURE;
  double px, py;
  sink->Point(to, &px, &py);
  sink->path->Add(px, py, PT_MOVETO);
  sink->open = true;
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  auto* sink = static_cast<OutlineSink*>(user);
  double px, py;
  sink->Point(to, &px, &py);
  sink->path->Add(px, py, PT_LINETO);
  return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* sink = static_cast<OutlineSink*>(user);
  double px, py;
  // One cubic is three Bezier points in a row, the two controls and then the end.
  for (const FT_Vector* v : {c1, c2, to}) {
    sink->Point(v, &px, &py);
    sink->path->Add(px, py, PT_BEZIERTO);
  }
  return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  // A quadratic curve as the cubic that traces it.
  auto* sink = static_cast<OutlineSink*>(user);
  // The curve starts at the last point of the path. There is one, because FreeType begins each
  // contour with MoveTo.
  const size_t n = sink->path->Size();
  const double sx = sink->path->x[n - 1], sy = sink->path->y[n - 1];
  double cx, cy, ex, ey;
  sink->Point(control, &cx, &cy);
  sink->Point(to, &ex, &ey);
  // Each cubic control lies two thirds of the way from an end point to the quadratic control:
  // start 0, control 3 and end 6 give 2 and 4.
  sink->path->Add(sx + 2.0 / 3 * (cx - sx), sy + 2.0 / 3 * (cy - sy), PT_BEZIERTO);
  sink->path->Add(ex + 2.0 / 3 * (cx - ex), ey + 2.0 / 3 * (cy - ey), PT_BEZIERTO);
  sink->path->Add(ex, ey, PT_BEZIERTO);
  return 0;
}

}  // namespace

bool FontFace::RenderGlyph(WORD glyph, double emPixels, double xScale, double angle, bool grey, GlyphImage* out) const {
  // The copy is made after the lock is released; the held pointer keeps the image alive even if
  // the cache is cleared meanwhile.
  const std::shared_ptr<const GlyphImage> image = RenderedGlyph(glyph, emPixels, xScale, angle, grey);
  if (!image) return false;
  *out = *image;
  return true;
}

// Finds or adds the strike and returns its index in the upper 16 bits, leaving the lower 16 for
// the glyph: strike 3 and glyph 0x24 make 0x30024. The caller holds the FreeType lock.
uint32_t FontFace::StrikeKey(double emPixels, double xScale, double angle, bool grey) const {
  const auto same = [&](const Strike& s) {
    return s.emPixels == emPixels && s.xScale == xScale && s.angle == angle && s.grey == grey;
  };
  // Text usually asks for the same strike many times in a row. The bounds test is needed because
  // lastStrike_ keeps its old value when the strikes are cleared.
  if (lastStrike_ < strikes_.size() && same(strikes_[lastStrike_])) return static_cast<uint32_t>(lastStrike_) << 16;
  size_t found = 0;
  while (found < strikes_.size() && !same(strikes_[found])) ++found;
  if (found == strikes_.size()) {
    if (strikes_.size() >= kCachedStrikes) {
      // Cached images are keyed by strike index, so they must go together with the strikes.
      // Otherwise a new strike that reuses an index would find images of another size.
      strikes_.clear();
      glyphCache_.clear();
      glyphCacheBytes_ = 0;
      found = 0;
    }
    strikes_.push_back(Strike{emPixels, xScale, angle, grey});
  }
  lastStrike_ = found;
  return static_cast<uint32_t>(found) << 16;
}

std::shared_ptr<const FontFace::GlyphImage> FontFace::RenderedGlyph(WORD glyph, double emPixels, double xScale,
                                                                    double angle, bool grey) const {
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  uint32_t key = StrikeKey(emPixels, xScale, angle, grey) | glyph;
  const auto cached = glyphCache_.find(key);
  if (cached != glyphCache_.end()) return cached->second;
  FT_Face face = Face(face_);
  // The hinting target has to match the render mode used below, as black-and-white and grey
  // rendering are hinted differently.
  if (!PrepareFace(face, glyph, emPixels, xScale, angle, grey ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO))
    return nullptr;
  if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_BBox box;
    // The control box is cheap to compute and encloses the outline, so the size is checked before
    // a bitmap is allocated. The 2 added to each side allows for rounding out to whole pixels.
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    const double pixels = ((box.xMax - box.xMin) / 64.0 + 2) * ((box.yMax - box.yMin) / 64.0 + 2);
    if (pixels > kMaxGlyphPixels) return nullptr;
  }
  if (FT_Render_Glyph(face->glyph, grey ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return nullptr;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  auto out = std::make_shared<GlyphImage>();
  out->left = face->glyph->bitmap_left;
  out->top = face->glyph->bitmap_top;
  out->width = static_cast<int>(bitmap.width);
  out->height = static_cast<int>(bitmap.rows);
  out->coverage.assign(static_cast<size_t>(out->width) * out->height, 0);
  for (int y = 0; y < out->height; ++y) {
    // Rows are `pitch` bytes apart, which can differ from the width because of padding or one-bit
    // pixels.
    const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    BYTE* target = out->coverage.data() + static_cast<size_t>(y) * out->width;
    for (int x = 0; x < out->width; ++x) {
      // One-bit rows have the leftmost pixel in the highest bit: x = 10 is in byte 1 under the
      // mask 0x20.
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        target[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      else
        target[x] = row[x];
    }
  }
  out->ink = std::any_of(out->coverage.begin(), out->coverage.end(), [](BYTE value) { return value != 0; });
  if (!grey) {
    out->bits.resize(GlyphRowBytes(out->width, 1) * static_cast<size_t>(out->height));
    PackGlyphRows(out->coverage.data(), out->width, out->height, 1, out->bits.data());
  }
  const size_t bytes = out->coverage.size() + out->bits.size();
  // An image larger than the whole budget is returned uncached, since even an empty cache could
  // not hold it.
  if (bytes > kGlyphCacheBytes) return out;
  if (glyphCache_.size() >= kGlyphCacheSize || glyphCacheBytes_ + bytes > kGlyphCacheBytes) {
    // The strikes go with the glyphs, and this glyph's strike comes back.
    glyphCache_.clear();
    glyphCacheBytes_ = 0;
    strikes_.clear();
    // The strikes were just cleared, so the old key holds an index that no longer applies; this
    // strike now has index 0.
    key = StrikeKey(emPixels, xScale, angle, grey) | glyph;
  }
  glyphCache_.emplace(key, out);
  glyphCacheBytes_ += bytes;
  return out;
}

bool FontFace::AppendGlyphOutline(WORD glyph, double emPixels, double xScale, double angle, double originX,
                                  double originY, PathData* path) const {
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_Face face = Face(face_);
  // Unhinted, so the path keeps the designed shape and is not fitted to the pixel grid.
  if (!PrepareFace(face, glyph, emPixels, xScale, angle, FT_LOAD_NO_HINTING)) return false;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  OutlineSink sink{path, originX, originY};
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) != 0) return false;
  // Closes the last contour, which no further MoveTo follows. A glyph without contours, such as a
  // space, adds nothing and still succeeds.
  if (sink.open) path->types.back() |= PT_CLOSEFIGURE;
  return true;
}

void FontFace::LineMetrics(int* underlinePosition, int* underlineThickness, int* strikePosition,
                           int* strikeThickness) const {
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_Face face = Face(face_);
  *underlinePosition = face->underline_position;
  *underlineThickness = face->underline_thickness > 0 ? face->underline_thickness : face->units_per_EM / 20;
  // Null when the font has no OS/2 table; the face owns the data. A missing or non-positive value
  // is replaced: at 2048 units per em the strike-out sits at 614, and its thickness is that of the
  // underline, which itself falls back to 102.
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  *strikePosition = os2 && os2->yStrikeoutPosition > 0 ? os2->yStrikeoutPosition : face->units_per_EM * 3 / 10;
  *strikeThickness = os2 && os2->yStrikeoutSize > 0 ? os2->yStrikeoutSize : *underlineThickness;
}

}  // namespace platform
