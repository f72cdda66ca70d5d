// CPdfFont: the font key, loading the font's data and face names, and the
// sub-fonts.
#include "pdf/writer/CPdfFont.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "formats/ttf/CCompositeGlyph.h"
#include "formats/ttf/CTtfTable.h"
#include "platform/gdi/text_metrics.h"
#include "support/base/ProductInfo.h"
#include "support/gdi/CMetricsDC.h"
#include "support/system/ErrorReporter.h"

namespace {

constexpr WORD kFamilyNameId = 1;
constexpr WORD kEnglishUs = 0x409;
// A face name keeps at most this many bytes (and a two-byte zero).
constexpr int kFaceNameKept = 64;
// Names are read whole before they are cut: longer than any the name table
// can hold for one face would still be cut, never overflow.
constexpr int kNameReadSize = 1024;
constexpr int kLastCode = kCodePageFirstCode + kCodePageSize - 1;
// Composite glyphs nest; a font that nests them deeper (or in a cycle)
// gets no more components carried.
constexpr int kMaxComponentDepth = 8;

}  // namespace

CStringA MakeFontKey(const LOGFONTA& font) {
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, font.lfFaceName, LF_FACESIZE);
  CStringA key(face);
  key.Remove(' ');
  const bool bold = font.lfWeight > 400;
  if (bold || font.lfItalic) {
    key += ",";
    if (bold) key += "Bold";
    if (font.lfItalic) key += "Italic";
  }
  return key;
}

CPdfFont::CPdfFont(const LOGFONTA& font, int embed, LPCSTR embeddedFaceName)
    : LogFont(font),
      EmbeddedFaceName(embeddedFaceName ? embeddedFaceName : ""),
      Embed(embed),
      FontKey(MakeFontKey(font)) {
  if (LogFont.lfFaceName[0] == '@') {
    std::memmove(LogFont.lfFaceName, LogFont.lfFaceName + 1, LF_FACESIZE - 1);
    LogFont.lfFaceName[LF_FACESIZE - 1] = 0;
    Vertical = 1;
  }
}

CPdfFont::~CPdfFont() {
  // The sub-fonts go last one first.
  while (!SynthFonts.empty()) SynthFonts.pop_back();
}

int CPdfFont::LoadFont(CMetricsDC& dc) {
  if (Ttf) return 1;
  Ttf.reset(new (std::nothrow) CPdfTtf(dc.GetSafeHdc()));
  if (!Ttf) {
    ShowInternalError("CPdfFont::LoadFont could not create CPdfTtf");
    return 0;
  }
  if (!Ttf->Parse()) {
    Ttf.reset();
    return 0;
  }
  // Only TrueType outlines can be embedded, and only a font with a name
  // table can be renamed for it; any other font is written as a font the
  // reader has installed, its text kept as text.
  const CTtfTable* names = Ttf->FindTable("name");
  embeddable_ = Ttf->HasTrueTypeOutlines() && names != nullptr && names->data != nullptr;
  if (!embeddable_) Embed = 0;
  return ReadFaceNames();
}

int CPdfFont::ReadFaceNames() {
  struct Wanted {
    WORD platform, encoding, language;
  };
  Wanted wanted[3] = {{1, 0, 0}, {3, 1, kEnglishUs}, {3, 1, ProductInfo.SystemLanguageId}};
  int wantedCount = ProductInfo.SystemLanguageId != kEnglishUs && ProductInfo.SystemLanguageId != 0 ? 3 : 2;
  TtfFaceName found[3] = {};
  int count = 0;
  if (!EmbeddedFaceName.IsEmpty()) {
    found[0] = TtfFaceName{1, 0, 0, {}};
    std::strncpy(reinterpret_cast<char*>(found[0].faceName), EmbeddedFaceName.GetString(), kFaceNameKept);
    count = 1;
  } else {
    BYTE name[kNameReadSize];
    for (int i = 0; i < wantedCount; ++i) {
      const int length = Ttf->GetNameString(wanted[i].platform, wanted[i].encoding, wanted[i].language, kFamilyNameId,
                                            name, sizeof name);
      if (length <= 0) continue;
      TtfFaceName& entry = found[count++];
      entry = TtfFaceName{wanted[i].platform, wanted[i].encoding, wanted[i].language, {}};
      std::memcpy(entry.faceName, name, length < kFaceNameKept ? length : kFaceNameKept);
    }
  }
  FaceNames.reset(new (std::nothrow) TtfFaceName[count > 0 ? count : 1]);
  if (!FaceNames) {
    ShowInternalError("CPdfFont::LoadFont could not create TtfFaceName array");
    return 0;
  }
  for (int i = 0; i < count; ++i) FaceNames[i] = found[i];
  FaceNameCount = count;
  return 1;
}

int CPdfFont::AddSynthFont() {
  std::unique_ptr<CSynthPdfFont> font(new (std::nothrow) CSynthPdfFont(this));
  if (!font) return -1;
  try {
    SynthFonts.push_back(std::move(font));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return static_cast<int>(SynthFonts.size()) - 1;
}

int CPdfFont::GetSynthCode(WORD glyph, WORD displayGlyph, int* subFont, BYTE* code, WORD* character) {
  for (size_t i = 0; i < SynthFonts.size(); ++i) {
    const int result = SynthFonts[i]->AssignCode(glyph, displayGlyph, code, character, 0);
    if (result == 0) return 0;
    if (result == 1) {
      *subFont = static_cast<int>(i);
      return 1;
    }
  }
  const int added = AddSynthFont();
  if (added < 0) {
    ShowInternalError("could not create a CSynthPdfFont");
    return 0;
  }
  if (SynthFonts[static_cast<size_t>(added)]->AssignCode(glyph, displayGlyph, code, character, 0) != 1) return 0;
  *subFont = added;
  return 1;
}

int CPdfFont::CodeWidth(CMetricsDC& dc, BYTE code) {
  if (code < kCodePageFirstCode) return 0;
  if (!codeWidthsRead_) {
    if (!GetCharWidthA(dc.GetSafeHdc(), kCodePageFirstCode, kLastCode, codeWidths_))
      std::fill(codeWidths_, codeWidths_ + kCodePageSize, 0);
    codeWidthsRead_ = true;
  }
  return codeWidths_[code - kCodePageFirstCode];
}

int CPdfFont::FindCode(WORD glyph, int* code, WORD* character) {
  static_assert((kCodeIndexSlots & (kCodeIndexSlots - 1)) == 0 && kCodeIndexSlots > kCodePageSize);
  constexpr size_t kMask = kCodeIndexSlots - 1;
  if (codeIndex_.empty()) {
    codeIndex_.assign(kCodeIndexSlots, 0);
    // From the lowest code up, so that the first code of a glyph is the
    // one kept.
    for (uint32_t index = 0; index < kCodePageSize; ++index) {
      const WORD g = CodePage->glyphs[index];
      for (size_t slot = g & kMask;; slot = (slot + 1) & kMask) {
        if (codeIndex_[slot] == 0) {
          codeIndex_[slot] = (static_cast<uint32_t>(g) << 8 | index) + 1;
          break;
        }
        if ((codeIndex_[slot] - 1) >> 8 == g) break;
      }
    }
  }
  for (size_t slot = glyph & kMask; codeIndex_[slot] != 0; slot = (slot + 1) & kMask) {
    const uint32_t entry = codeIndex_[slot] - 1;
    if (entry >> 8 != glyph) continue;
    const int index = static_cast<int>(entry & 0xFF);
    *code = index + kCodePageFirstCode;
    *character = CodePage->characters[index];
    return 1;
  }
  *code = 0;
  *character = 0;
  return 0;
}

bool CPdfFont::HasOutline(WORD glyph) {
  uint32_t& entry = outlines_[glyph % kOutlineSlots];
  if ((entry & 2) == 0 || entry >> 2 != glyph)
    entry = static_cast<uint32_t>(glyph) << 2 | 2 | (Ttf->GetGlyphData(glyph, nullptr, nullptr) != 0 ? 1 : 0);
  return (entry & 1) != 0;
}

// The slots of a base font's subset: one per code from 32 up (character and
// glyph), then the glyphs carried without a code.
struct CPdfFont::SubsetSlots {
  WORD characters[kCodePageSize] = {};
  WORD glyphs[kCodePageSize] = {};
  std::vector<WORD> extra;
};

int CPdfFont::BuildSubset(CTtf* ttf, int flags) {
  if (!CodePage || ttf == nullptr) return 0;
  SubsetSlots slots;
  for (int code = kCodePageFirstCode; code <= kLastCode; ++code) {
    if (UsedCodes[code - kCodePageFirstCode])
      AddSubsetGlyph(ttf, code, CodePage->CodeToChar(code), CodePage->glyphs[code - kCodePageFirstCode], slots);
  }
  int used = 0;
  for (int code = kLastCode; code >= kCodePageFirstCode; --code) {
    if (UsedCodes[code - kCodePageFirstCode]) {
      used = code - kCodePageFirstCode + 1;
      break;
    }
  }
  std::vector<WORD> characters(slots.characters, slots.characters + used);
  std::vector<WORD> glyphs(slots.glyphs, slots.glyphs + used);
  characters.resize(characters.size() + slots.extra.size(), 0);
  glyphs.insert(glyphs.end(), slots.extra.begin(), slots.extra.end());
  return ttf->CreateSubset(characters.data(), glyphs.data(), static_cast<int>(glyphs.size()), flags);
}

void CPdfFont::AddSubsetGlyph(CTtf* ttf, int code, WORD character, WORD glyph, SubsetSlots& slots) {
  slots.characters[code - kCodePageFirstCode] = character;
  slots.glyphs[code - kCodePageFirstCode] = glyph;
  AddSubsetComponents(ttf, glyph, slots, 0);
}

// A component the code page knows is shown through its code; any other is
// carried as an extra glyph, with its own components.
void CPdfFont::AddSubsetComponents(CTtf* ttf, WORD glyph, SubsetSlots& slots, int depth) {
  if (depth >= kMaxComponentDepth) return;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (ttf->GetGlyphData(glyph, &data, &size) == 0 || data == nullptr) return;
  CCompositeGlyph composite;
  // The walk only reads the glyph's bytes; a glyph it cannot read has no
  // components to carry.
  if (!composite.Parse(const_cast<BYTE*>(data), size)) return;
  for (WORD component = composite.FirstSubglyph(); component != 0; component = composite.NextSubglyph()) {
    int code = 0;
    if (CodePage->FindGlyph(component, &code, nullptr)) {
      BYTE& used = UsedCodes[code - kCodePageFirstCode];
      if (used) continue;
      used = 1;
      slots.characters[code - kCodePageFirstCode] = CodePage->CodeToChar(code);
      slots.glyphs[code - kCodePageFirstCode] = component;
      AddSubsetComponents(ttf, component, slots, depth + 1);
    } else if (std::find(slots.extra.begin(), slots.extra.end(), component) == slots.extra.end()) {
      slots.extra.push_back(component);
      AddSubsetComponents(ttf, component, slots, depth + 1);
    }
  }
}
