// CVqFile: font records, the font table's entries, embedded-font face
// names and the text font of the reference DC.
#include "reader/file/CVqFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "formats/ttf/CTtf.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "reader/spool/TempFontList.h"
#include "support/base/ByteOrder.h"
#include "support/base/text/TextConversions.h"

namespace {

// Where the LOGFONT starts in both forms of OpFont, and where the face-name
// field starts in both LOGFONTs.
constexpr DWORD kLogFontAt = 4;
constexpr DWORD kFaceAt = kLogFontAt + kLogFontNumericBytes;
// The UTF-16 form: the LOGFONTW ends, and the transform and vectors start,
// here; the ANSI form has them at kFaceAt + LF_FACESIZE.
constexpr DWORD kWideTailAt = kFaceAt + LF_FACESIZE * sizeof(WCHAR);
constexpr DWORD kAnsiTailAt = kFaceAt + LF_FACESIZE;
// What an embedded-font reference keeps of the face-name field: the id,
// two zero bytes, the flags and the bytes up to the first twelve.
constexpr size_t kEmbeddedReferenceBytes = 12;
constexpr BYTE kEmbeddedFormUsed = 0x01;
constexpr BYTE kEmbeddedVertical = 0x04;
// Format versions: from 6 on the face-name field of an embedded font names
// it by id; from 7 on it also carries the flags.
constexpr DWORD kFirstVersionWithFontIds = 6;
constexpr DWORD kFirstVersionWithFontFlags = 7;
// OpEmbeddedFont: font id and size before the TrueType data.
constexpr DWORD kEmbeddedHeaderSize = 8;

// The face-name field, read as the bytes the file holds.
bool NamesEmbeddedFont(const BYTE* face, DWORD formatVersion) {
  if (formatVersion < kFirstVersionWithFontIds) return false;
  if (formatVersion < kFirstVersionWithFontFlags) return true;
  return face[4] == 0 && (face[6] & kEmbeddedFormUsed) != 0;
}

}  // namespace

// --- Records -------------------------------------------------------------------------

int CVqFile::HandleFont(RecordDescriptor* record) {
  if (record->consumed < sizeof(DWORD)) return ReportBadRecord(record, "is too short for its font id");
  return OnFont(record->data, record->consumed);
}

int CVqFile::HandleEmbeddedFont(RecordDescriptor* record) {
  if (embeddedFonts_.IsMarked(record->headerOffset)) return 1;
  const DWORD length = record->consumed;
  if (length < kEmbeddedHeaderSize) return ReportBadRecord(record, "is too short for its font id and size");
  const DWORD size = LoadLittleEndian32(record->data + 4);
  if (size > length - kEmbeddedHeaderSize) return ReportBadRecord(record, "holds a font that runs past the record");
  const int played = OnEmbeddedFont(LoadLittleEndian32(record->data), size, record->data + kEmbeddedHeaderSize);
  embeddedFonts_.MarkRecord(record->headerOffset);
  return played;
}

int CVqFile::HandleEmbeddedFontOld(RecordDescriptor* record) {
  if (embeddedFonts_.IsMarked(record->headerOffset)) return 1;
  const int played = OnEmbeddedFont(0, record->consumed, record->data);
  embeddedFonts_.MarkRecord(record->headerOffset);
  return played;
}

int CVqFile::OnFont(const BYTE* body, DWORD length) {
  if (length < sizeof(DWORD)) return ReportBadRecord(&record_, "is too short for its font id");
  if (fonts_.Find(LoadLittleEndian32(body), nullptr)) return 1;
  BYTE description[kFontDescriptionSize] = {};
  DWORD described = length < kFontDescriptionSize ? length : kFontDescriptionSize;
  if (unicode_) {
    described = static_cast<DWORD>(ConvertWideFont(body, length, description));
  } else {
    std::memcpy(description, body, described);
  }
  return StoreFont(description, static_cast<int>(described));
}

// The ANSI form of a UTF-16 OpFont body into `out` (96 bytes, zeroed);
// returns its length: the body's less the 32 bytes the face name shrinks by,
// or, for a body that ends inside the LOGFONTW, up to the LOGFONTA's end.
int CVqFile::ConvertWideFont(const BYTE* body, DWORD length, BYTE* out) {
  std::memcpy(out, body, sizeof(DWORD));
  LOGFONTW wide{};
  const DWORD logFontBytes = length - kLogFontAt;
  std::memcpy(&wide, body + kLogFontAt, logFontBytes < sizeof wide ? logFontBytes : sizeof wide);
  BYTE reference[kEmbeddedReferenceBytes] = {};
  const bool embedded = IsEmbeddedFontW(&wide);
  if (embedded) {
    // The id and flags are no text: they must not go through a conversion.
    std::memcpy(reference, wide.lfFaceName, sizeof reference);
    std::memset(wide.lfFaceName, 0, sizeof wide.lfFaceName);
  }
  LOGFONTA ansi{};
  LogFontWToA(wide, ansi);
  if (embedded) std::memcpy(ansi.lfFaceName, reference, sizeof reference);
  std::memcpy(out + kLogFontAt, &ansi, sizeof ansi);
  if (length <= kFaceAt) return static_cast<int>(length);
  if (length < kWideTailAt) return static_cast<int>(kAnsiTailAt);
  DWORD tail = length - kWideTailAt;
  if (tail > kFontDescriptionSize - kAnsiTailAt) tail = kFontDescriptionSize - kAnsiTailAt;
  std::memcpy(out + kAnsiTailAt, body + kWideTailAt, tail);
  return static_cast<int>(kAnsiTailAt + tail);
}

int CVqFile::StoreFont(BYTE* description, int length) {
  if (length < 0) length = 0;
  const DWORD size =
      static_cast<DWORD>(length) < kFontDescriptionSize ? static_cast<DWORD>(length) : kFontDescriptionSize;
  FontDescription font = DecodeFontDescription(description, size);
  if (size == kFontDescriptionSize && font.logFont.lfHeight == 0 && font.logFont.lfWidth == 0) {
    ApplyFontTransform(&font);
  }
  if (font.logFont.lfClipPrecision == kClipEmbedded && size > kFaceAt) ResolveEmbeddedFace(&font);
  // Overrides that call the base see what was stored.
  std::memcpy(description, &font, size);
  switch (fonts_.Add(font)) {
    case CFontTable::AddResult::Added:
    case CFontTable::AddResult::Duplicate:
      return 1;
    case CFontTable::AddResult::Full:
      return ReportTableFull("fonts");
    default:
      ReportError(kErrorAllocation, "could not allocate fonts", nullptr);
      return 0;
  }
}

// --- Embedded fonts ----------------------------------------------------------------------

bool CVqFile::IsEmbeddedFontA(const LOGFONTA* font) const {
  return font->lfClipPrecision == kClipEmbedded &&
         NamesEmbeddedFont(reinterpret_cast<const BYTE*>(font->lfFaceName), formatVersion_);
}

bool CVqFile::IsEmbeddedFontW(const LOGFONTW* font) const {
  BYTE face[sizeof font->lfFaceName];
  std::memcpy(face, font->lfFaceName, sizeof face);
  return font->lfClipPrecision == kClipEmbedded && NamesEmbeddedFont(face, formatVersion_);
}

// The face name of a font that uses an embedded font: the unique face name
// it was installed under; empty when it is not installed, so that a font is
// substituted.
void CVqFile::ResolveEmbeddedFace(FontDescription* description) {
  LPSTR face = description->logFont.lfFaceName;
  if (IsEmbeddedFontA(&description->logFont)) {
    const BYTE* field = reinterpret_cast<const BYTE*>(face);
    const DWORD id = LoadLittleEndian32(field);
    const bool vertical = formatVersion_ >= kFirstVersionWithFontFlags && (field[6] & kEmbeddedVertical) != 0;
    // The font is stored whether or not its embedded font is there.
    const int played = EnsureEmbeddedFont(id);
    std::memset(face, 0, LF_FACESIZE);
    if (LookupTempFont(id, nullptr, kTempFontUniqueName, face)) {
      if (vertical) MakeVerticalFaceName(face);
      return;
    }
    // An embedded font that was played and refused has been reported; one
    // the file does not hold is reported here. Its text is played with a
    // substitute font either way.
    if (!played) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "font %08lx names embedded font %08lx, which the file does not hold; a substitute is used",
                    static_cast<unsigned long>(description->id), static_cast<unsigned long>(id));
      ReportError(kErrorFormat, path_, text);
    }
    return;
  }
  if (formatVersion_ >= kFirstVersionWithFontIds) return;
  // Older files name the embedded font by its unique face name.
  char saved[LF_FACESIZE];
  std::memcpy(saved, face, LF_FACESIZE);
  saved[LF_FACESIZE - 1] = 0;
  std::memset(face, 0, LF_FACESIZE);
  // An embedded font that is not there leaves the face empty: a substitute
  // is played.
  (void)LookupTempFont(0, saved, kTempFontUniqueName, face);
}

int CVqFile::EnsureEmbeddedFont(DWORD id) {
  if (embeddedFonts_.IsListed(id)) return 1;
  if (IsObjectReference(id) && (id & kObjectIdIsOffset)) return LoadObjectAt(id & kStockIndexMask);
  return 0;
}

int CVqFile::LookupTempFont(DWORD id, LPCSTR name, int which, LPSTR out) const {
  return embeddedFonts_.Lookup(id, name, which, out, LF_FACESIZE);
}

void CVqFile::MakeVerticalFaceName(LPSTR face) {
  if (face[0] == '@') return;
  const size_t kept = strnlen(face, LF_FACESIZE - 2);
  std::memmove(face + 1, face, kept);
  face[0] = '@';
  face[kept + 1] = 0;
}

int CVqFile::InstallEmbeddedFont(DWORD fontId, DWORD size, const BYTE* data, int place) {
  return embeddedFonts_.Install(fontId, size, data, place);
}

// A font that does not install has been reported; the text that names it
// is still played, with a substitute font, rather than dropped with the
// rest of the page.
int CVqFile::OnEmbeddedFont(DWORD fontId, DWORD size, const BYTE* data) {
  (void)InstallEmbeddedFont(fontId, size, data, 0);
  return 1;
}

// --- The text font -------------------------------------------------------------------------

void CVqFile::SelectTextFont() {
  if (referenceDc_ == nullptr) return;
  const FontEntry* entry = GetCurrentFont();
  const HFONT font = entry ? textFonts_.Get(entry->LogFont()) : nullptr;
  if (font == nullptr) return ReleaseTextFont();
  const HGDIOBJ replaced = SelectObject(referenceDc_, font);
  if (replacedFont_ == nullptr) replacedFont_ = replaced;
}

void CVqFile::ReleaseTextFont() {
  if (replacedFont_) SelectObject(referenceDc_, replacedFont_);
  replacedFont_ = nullptr;
  textFonts_.Clear();
}

// The font of a text state: loaded when it is not yet in the table, made
// current, selected into the reference DC and measured; its code page
// becomes the text's. A font the file does not define ends the record.
int CVqFile::SelectFontOfState(DWORD reference) {
  if (!LoadFontRef(reference)) return ReportMissingObject(reference, "font");
  int index = -1;
  FontEntry* entry = fonts_.Find(reference, &index);
  currentFontIndex_ = index;
  if (entry == nullptr) return ReportMissingObject(reference, "font");
  SelectTextFont();
  PrepareFontEntry(entry);
  textState_.codePage = entry->codePage;
  return 1;
}

void CVqFile::PrepareFontEntry(FontEntry* entry) {
  if (!entry->prepared) {
    entry->codePage = CharsetToCodePage(entry->LogFont().lfCharSet);
    entry->escapement = EscapementMatrix(entry->LogFont().lfEscapement);
    if (referenceDc_) {
      const DWORD language = GetFontLanguageInfo(referenceDc_);
      entry->languageFlags = language == GCP_ERROR ? 0 : language;
      WCHAR glyph = 0;
      GCP_RESULTSA placement{};
      placement.lStructSize = sizeof placement;
      placement.lpGlyphs = &glyph;
      placement.nGlyphs = 1;
      if (GetCharacterPlacementA(referenceDc_, " ", 1, 0, &placement, entry->languageFlags & FLI_MASK)) {
        entry->spaceGlyph = static_cast<WORD>(glyph);
      }
      if (!GetTextMetricsA(referenceDc_, &entry->textMetrics)) entry->textMetrics = TEXTMETRICA{};
      int space = 0;
      entry->spaceWidth = GetCharWidthA(referenceDc_, ' ', ' ', &space) ? space : 0;
      entry->lineHeight = entry->textMetrics.tmHeight + entry->textMetrics.tmExternalLeading;
    }
    entry->prepared = 1;
  }
  if (referenceDc_ == nullptr || !trueType_) return;
  // The same description on the same DC gives the same font, whose data
  // need not be read and parsed again.
  const auto same = [entry](const ParsedTrueTypeFont& parsed) {
    return std::memcmp(&parsed.of, &entry->LogFont(), sizeof parsed.of) == 0;
  };
  auto found = std::find_if(trueTypeFonts_.rbegin(), trueTypeFonts_.rend(), same);
  if (found != trueTypeFonts_.rend()) {
    std::rotate(found.base() - 1, found.base(), trueTypeFonts_.end());
    trueTypeFont_ = trueTypeFonts_.back().font.get();
    return;
  }
  trueTypeFont_ = nullptr;
  std::unique_ptr<CTtf> font(new (std::nothrow) CTtf);
  if (!font) return;
  if (!font->ReadFromDC(referenceDc_, 2) || !font->Parse()) font->Reset();
  try {
    if (trueTypeFonts_.size() >= kParsedTrueTypeFonts) trueTypeFonts_.erase(trueTypeFonts_.begin());
    trueTypeFonts_.push_back(ParsedTrueTypeFont{entry->LogFont(), std::move(font)});
  } catch (const std::bad_alloc&) {
    return;
  }
  trueTypeFont_ = trueTypeFonts_.back().font.get();
}
