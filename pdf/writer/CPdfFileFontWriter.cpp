// CPdfFile, the font objects at the finish: each font's dictionary, widths
// and descriptor, its subset program, and its sub-fonts with their subset
// tags and ToUnicode maps.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "formats/ttf/CTtfTable.h"
#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/CPdfFont.h"
#include "pdf/writer/PdfStrings.h"
#include "platform/base/codepage.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_metrics.h"
#include "support/base/ProductInfo.h"

namespace {

constexpr int kEm = 1000;
constexpr int kWidthsPerLine = 16;
constexpr DWORD kLastSubsetTag = 308915775;  // 26^6 - 1
constexpr int kSubsetTagLength = 6;
constexpr WORD kEnglishUs = 0x409;
constexpr char kFontFilters[] = "/FlateDecode";
// Descriptor flags.
constexpr int kFixedPitch = 0x01;
constexpr int kSerif = 0x02;
constexpr int kSymbolic = 0x04;
constexpr int kScript = 0x08;
constexpr int kNonsymbolic = 0x20;
constexpr int kItalic = 0x40;
// The family is the high nibble of the pitch-and-family byte.
constexpr BYTE kFamilyMask = 0xF0;
constexpr BYTE kFamilyRoman = 0x10;
constexpr BYTE kFamilyScript = 0x40;
// An italic font that reports no angle leans by this many tenths of a degree.
constexpr int kDefaultItalicAngle = -120;

// The face name a sub-font is named by: with an English system the
// Macintosh name first, then the US English one, then another language's;
// otherwise the other language's first. Empty when there is none.
CStringA SubFontFaceName(const TtfFaceName* names, int count) {
  const TtfFaceName* mac = nullptr;
  const TtfFaceName* english = nullptr;
  const TtfFaceName* other = nullptr;
  for (int i = 0; i < count; ++i) {
    const WORD key = names[i].GetPlatformKey();
    if (key == kMacRomanKey && names[i].languageID == 0 && !mac) mac = &names[i];
    if (key == kWindowsUnicodeKey && names[i].languageID == kEnglishUs && !english) english = &names[i];
    if (key == kWindowsUnicodeKey && names[i].languageID != kEnglishUs && !other) other = &names[i];
  }
  const bool englishSystem = ProductInfo.SystemLanguageId == kEnglishUs;
  const TtfFaceName* order[3] = {mac, english, other};
  if (!englishSystem) {
    order[0] = other;
    order[1] = mac;
    order[2] = english;
  }
  for (const TtfFaceName* name : order) {
    if (name == nullptr) continue;
    char text[kFaceNameBytes + 1] = {};
    if (name->GetPlatformKey() == kMacRomanKey) {
      std::memcpy(text, name->faceName, kFaceNameBytes);
    } else {
      WCHAR wide[kFaceNameBytes / 2 + 1] = {};
      std::memcpy(wide, name->faceName, kFaceNameBytes);
      if (WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr) == 0) text[0] = 0;
    }
    return CStringA(text);
  }
  return CStringA();
}

// The descriptor flags of the cached text metrics. The family is a field of
// four bits: only Roman is serif and only Script is script.
int DescriptorFlags(const TEXTMETRIC& metrics, bool subFont) {
  int flags = 0;
  const BYTE pitchAndFamily = metrics.tmPitchAndFamily;
  if (!(pitchAndFamily & TMPF_FIXED_PITCH)) flags |= kFixedPitch;
  if ((pitchAndFamily & kFamilyMask) == kFamilyRoman) flags |= kSerif;
  if (subFont || metrics.tmCharSet == SYMBOL_CHARSET)
    flags |= kSymbolic;
  else
    flags |= kNonsymbolic;
  if ((pitchAndFamily & kFamilyMask) == kFamilyScript) flags |= kScript;
  if (metrics.tmItalic) flags |= kItalic;
  return flags;
}

}  // namespace

// What one font object needs from its dictionary for its descriptor and
// program: its name, its code range, the narrowest width and the object
// numbers taken for it.
struct CPdfFile::FontObject {
  CStringA name;
  int firstChar = 0;
  int lastChar = 0;
  int smallestWidth = kEm;
  bool embedded = false;
  // A sub-font of a font with CFF outlines: a Type 0 font whose CIDFont
  // has the font's CFF program, its codes mapped to CIDs by `encoding`.
  bool cff = false;
  int encoding = 0;
  int toUnicode = 0;
  int fontFile = 0;
};

CStringA CPdfFile::NextSubsetTag(DWORD* counter) {
  if (*counter > kLastSubsetTag) *counter = 0;
  char tag[kSubsetTagLength + 1] = {};
  DWORD value = *counter;
  for (int i = kSubsetTagLength - 1; i >= 0; --i) {
    tag[i] = static_cast<char>('A' + value % 26);
    value /= 26;
  }
  ++*counter;
  return CStringA(tag);
}

int CPdfFile::WriteFonts() {
  for (size_t i = 0; i < fonts_.size(); ++i) {
    if (!WriteFont(fonts_[i].get(), static_cast<int>(i), -1) || !StepProgress()) return 0;
  }
  return 1;
}

int CPdfFile::WriteFont(CPdfFont* font, int index, int subFont) {
  if (font == nullptr) return 0;
  if (subFont < 0) {
    if (font->ObjectNumber != 0) {
      FontObject object;
      if (!WriteFontDictionary(font, index, -1, &object) || !WriteFontDescriptor(font, -1, &object)) return 0;
      if (object.embedded && !WriteBaseFontProgram(font, object.fontFile)) return 0;
    }
    for (int sub = 0; sub < font->GetSynthFontCount(); ++sub) {
      if (!WriteFont(font, index, sub)) return 0;
    }
    std::vector<BYTE>().swap(font->CffTable);
    return 1;
  }
  // A sub-font no page refers to (made for a glyph that went to the next
  // one) has no object.
  if (subFont >= font->GetSynthFontCount() || font->GetSynthFont(subFont)->ObjectNumber == 0) return 1;
  FontObject object;
  if (!WriteFontDictionary(font, index, subFont, &object) || !WriteFontDescriptor(font, subFont, &object)) return 0;
  return WriteSubFontPrograms(font, subFont, object);
}

// Steps up to the widths and the encoding: the dictionary's head, its name,
// the code range and the program's embedding.
int CPdfFile::WriteFontDictionary(CPdfFont* font, int index, int subFont, FontObject* object) {
  CSynthPdfFont* sub = subFont >= 0 ? font->GetSynthFont(subFont) : nullptr;
  object->embedded = font->IsEmbeddable() && (sub != nullptr || font->Embed != 0);
  // The glyphs of a sub-font are no characters a reader's own font would
  // have: a font without TrueType outlines gives them its CFF program.
  object->cff = sub != nullptr && !font->IsEmbeddable() && LoadCffProgram(font, index);
  object->embedded = object->embedded || object->cff;
  // A font program here is TrueType (or CFF) whatever the font's type; a
  // Type 1 font is named as such only when it goes without one.
  const bool type1 = font->FontType == PdfFontType1 && !object->embedded;
  const char* subtype = object->cff ? "Type0" : type1 ? "Type1" : "TrueType";
  if (BeginObject(sub ? sub->ObjectNumber : font->ObjectNumber) < 0 ||
      !output_.Printf("<<\n/Type /Font\n/Subtype /%s\n", subtype))
    return 0;
  LOGFONTA description = font->LogFont;
  if (sub == nullptr) {
    if (!font->EmbeddedFaceName.IsEmpty()) {
      std::memset(description.lfFaceName, 0, LF_FACESIZE);
      std::strncpy(description.lfFaceName, font->EmbeddedFaceName, LF_FACESIZE - 1);
    }
    object->name = EscapePdfName(MakeFontKey(description));
    if (!output_.Printf("/Name /F%d\n/BaseFont %s\n", index + 1, object->name.GetString()) ||
        !SelectMeasuringFont(index, nullptr))
      return 0;
    object->firstChar = measureDC_.textMetrics.tmFirstChar;
    object->lastChar = measureDC_.textMetrics.tmLastChar;
  } else {
    const CStringA face = SubFontFaceName(font->FaceNames.get(), font->FaceNameCount);
    if (!face.IsEmpty()) {
      std::memset(description.lfFaceName, 0, LF_FACESIZE);
      std::strncpy(description.lfFaceName, face, LF_FACESIZE - 1);
    }
    if (object->embedded && !object->cff && !sub->CreateTtf(font->FaceNames.get(), font->FaceNameCount)) return 0;
    object->name = EscapePdfName(NextSubsetTag(&subsetTagCounter_) + "+" + MakeFontKey(description));
    if (!output_.Printf("/Name /F%d+%d\n/BaseFont %s\n", index + 1, subFont + 1, object->name.GetString()) ||
        !SelectMeasuringFont(index, nullptr))
      return 0;
    object->firstChar = kFirstSynthCode;
    object->lastChar = kFirstSynthCode - 1 + sub->CodeCount;
    object->toUnicode = ReserveObject();
    if (!output_.Printf("/ToUnicode %d 0 R\n", object->toUnicode)) return 0;
    if (object->cff) return WriteCidFont(font, subFont, object);
  }
  if (object->firstChar < kFirstSynthCode + 1) object->firstChar = kFirstSynthCode;
  object->lastChar = std::max(object->lastChar, object->firstChar);
  if (!WriteWidths(font, subFont, object)) return 0;
  if (sub == nullptr && measureDC_.textMetrics.tmCharSet != SYMBOL_CHARSET &&
      !output_.WriteString("/Encoding /WinAnsiEncoding\n"))
    return 0;
  return 1;
}

// "/Widths" in lines of 16 codes; the narrowest width is kept for StemV.
int CPdfFile::WriteWidths(CPdfFont* font, int subFont, FontObject* object) {
  if (!output_.Printf("/FirstChar %d\n/LastChar %d\n/Widths [", object->firstChar, object->lastChar)) return 0;
  for (int start = object->firstChar; start <= object->lastChar; start += kWidthsPerLine) {
    const int end = std::min(start + kWidthsPerLine - 1, object->lastChar);
    int widths[kWidthsPerLine] = {};
    if (subFont < 0) {
      if (!GetCharWidthA(measureDC_.GetSafeHdc(), static_cast<UINT>(start), static_cast<UINT>(end), widths))
        std::fill(widths, widths + kWidthsPerLine, 0);
    } else {
      for (int code = start; code <= end; ++code)
        widths[code - start] = font->GetSynthFont(subFont)->GetCodeWidth(code, kEm);
    }
    std::string line;
    for (int code = start; code <= end; ++code) {
      const int width = widths[code - start];
      object->smallestWidth = std::min(object->smallestWidth, width);
      if (code != start) line += ' ';
      line += std::to_string(width);
    }
    line += end == object->lastChar ? "]\n" : "\n";
    if (!output_.WriteString(line.c_str())) return 0;
  }
  return 1;
}

int CPdfFile::WriteFontDescriptor(CPdfFont* font, int subFont, FontObject* object) {
  const int descriptor = ReserveObject();
  if (!output_.Printf("/FontDescriptor %d 0 R\n>>\n", descriptor) || !EndObject() || BeginObject(descriptor) < 0)
    return 0;
  const TEXTMETRIC& metrics = measureDC_.textMetrics;
  RECT box = {};
  int italicAngle = 0;
  if (const OutlineMetricsPtr outline = measureDC_.NewOutlineMetrics()) {
    box = outline->otmrcFontBox;
    italicAngle = outline->otmItalicAngle;
  }
  if (font->LogFont.lfItalic && italicAngle == 0) italicAngle = kDefaultItalicAngle;
  if (!output_.Printf("<<\n/Type /FontDescriptor\n/FontName %s\n/Flags %d\n/FontBBox [%d %d %d %d]\n/StemV %d\n"
                      "/ItalicAngle %d\n/CapHeight %d\n/Ascent %d\n/Descent %d\n",
                      object->name.GetString(), DescriptorFlags(metrics, subFont >= 0), box.left, box.bottom, box.right,
                      box.top, object->smallestWidth / 2, italicAngle / 10, metrics.tmAscent, metrics.tmAscent,
                      -metrics.tmDescent))
    return 0;
  if (object->cff) {
    if (font->CffFileObject == 0) font->CffFileObject = ReserveObject();
    object->fontFile = font->CffFileObject;
    if (!output_.Printf("/FontFile3 %d 0 R\n", object->fontFile)) return 0;
  } else if (object->embedded) {
    object->fontFile = ReserveObject();
    if (!output_.Printf("/FontFile2 %d 0 R\n", object->fontFile)) return 0;
  }
  return output_.WriteString(">>\n") && EndObject();
}

// The program of an embedded font: its data read again from the measuring
// DC (the font is still selected there), cut down to the used codes.
int CPdfFile::WriteBaseFontProgram(CPdfFont* font, int fontFile) {
  if (BeginObject(fontFile) < 0) return 0;
  CPdfTtf ttf(measureDC_.GetSafeHdc());
  BYTE* data = nullptr;
  DWORD size = 0;
  const LOGFONTA& description = font->LogFont;
  if (!ttf.Parse() || !font->BuildSubset(&ttf, 0x11) ||
      !ttf.RebuildNameTable(font->FaceNames.get(), font->FaceNameCount, description.lfWeight > 400,
                            description.lfItalic))
    return 0;
  ttf.DropUnwantedTables();
  if (!ttf.GetFontFileData(&data, &size)) return 0;
  const int result = WriteFontFile(fontFile, data, size);
  FreeTableBlock(data);
  return result;
}

int CPdfFile::WriteFontFile(int number, const BYTE* data, DWORD size) {
  const int length = ReserveObject();
  const int length1 = ReserveObject();
  const CStringA key = GetObjectKey(number);
  return outputStream_.Write(data, size, true, length, length1, kFontFilters,
                             key.IsEmpty() ? nullptr : reinterpret_cast<const BYTE*>(key.GetString()), key.GetLength());
}

int CPdfFile::WriteSubFontPrograms(CPdfFont* font, int subFont, const FontObject& object) {
  if (!WriteToUnicode(font, subFont, object)) return 0;
  if (object.cff) return WriteCodeCMap(font, subFont, object) && (font->CffFileWritten || WriteCffProgram(font));
  if (!object.embedded) return 1;
  CSynthPdfFont* sub = font->GetSynthFont(subFont);
  BYTE* data = nullptr;
  DWORD size = 0;
  if (BeginObject(object.fontFile) < 0 || !sub->Ttf->GetFontFileData(&data, &size)) return 0;
  const int result = WriteFontFile(object.fontFile, data, size);
  FreeTableBlock(data);
  return result;
}

// The ToUnicode CMap of a sub-font: each code to its character. A font
// whose cmap is not a Unicode one keeps its characters in the cmap's code
// page: they are turned to Unicode here.
int CPdfFile::WriteToUnicode(CPdfFont* font, int subFont, const FontObject& object) {
  CSynthPdfFont* sub = font->GetSynthFont(subFont);
  const int count = sub->CodeCount;
  const int length = ReserveObject();
  const LPCSTR bare = object.name.GetString() + 1;
  if (BeginObject(object.toUnicode) < 0 || !outputStream_.Begin(true, length, 0, kFontFilters)) return 0;
  CStringA text;
  text.Format(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n/CIDSystemInfo\n<<\n"
      "/Registry (%s) /Ordering (%s) /Supplement 0\n>> def\n/CMapName /%s def\n/CMapType 2 def\n"
      "1 begincodespacerange <%02X> <%02X> endcodespacerange\n%d beginbfchar\n",
      object.name.GetString(), object.name.GetString(), bare, kFirstSynthCode, kFirstSynthCode - 1 + count, count);
  const bool unicode = font->Ttf->IsUnicodeCmap() != 0;
  const UINT codePage = font->Ttf->GetCmapCodePage();
  for (int k = 0; k < count; ++k) {
    WORD character = sub->Chars[k];
    if (!unicode) {
      char bytes[2] = {static_cast<char>(character >> 8), static_cast<char>(character & 0xFF)};
      const bool single = bytes[0] == 0;
      WCHAR converted = 0;
      if (MultiByteToWideChar(codePage, 0, single ? bytes + 1 : bytes, single ? 1 : 2, &converted, 1) == 1)
        character = converted;
    }
    text.AppendFormat("<%02X> <%04X>\n", kFirstSynthCode + k, character);
  }
  text += "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
  const CStringA key = GetObjectKey(object.toUnicode);
  return output_.WriteString(text, text.GetLength()) &&
         outputStream_.End(0, key.IsEmpty() ? nullptr : reinterpret_cast<const BYTE*>(key.GetString()),
                           key.GetLength());
}

// --- Sub-fonts of fonts with CFF outlines --------------------------------------------

namespace {

constexpr DWORD kCffTag = 0x20464643;  // "CFF " in file order
constexpr char kIdentityOrdering[] = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";

}  // namespace

bool CPdfFile::LoadCffProgram(CPdfFont* font, int index) {
  if (!font->CffTable.empty()) return true;
  if (!SelectMeasuringFont(index, nullptr)) return false;
  const HDC dc = measureDC_.GetSafeHdc();
  const DWORD size = GetFontData(dc, kCffTag, 0, nullptr, 0);
  if (size == GDI_ERROR || size == 0) return false;
  std::vector<BYTE> table(size);
  if (GetFontData(dc, kCffTag, 0, table.data(), size) != size || !font->CffProgram.Parse(table.data(), size))
    return false;
  font->CffTable = std::move(table);
  return true;
}

// The Type 0 font's dictionary is open: it is closed, and its CIDFont
// follows with the advance of each code's glyph by its CID.
int CPdfFile::WriteCidFont(CPdfFont* font, int subFont, FontObject* object) {
  object->encoding = ReserveObject();
  const int cidFont = ReserveObject();
  if (!output_.Printf("/Encoding %d 0 R\n/DescendantFonts [%d 0 R]\n>>\n", object->encoding, cidFont) || !EndObject() ||
      BeginObject(cidFont) < 0 ||
      !output_.Printf("<<\n/Type /Font\n/Subtype /CIDFontType0\n/BaseFont %s\n%s\n/W [", object->name.GetString(),
                      kIdentityOrdering))
    return 0;
  const CSynthPdfFont* sub = font->GetSynthFont(subFont);
  std::string widths;
  for (int k = 0; k < sub->CodeCount; ++k) {
    const int width = sub->GetCodeWidth(kFirstSynthCode + k, kEm);
    object->smallestWidth = std::min(object->smallestWidth, width);
    if (k != 0) widths += k % kWidthsPerLine == 0 ? '\n' : ' ';
    widths += std::to_string(font->CffProgram.CidOf(sub->Glyphs[k])) + " [" + std::to_string(width) + "]";
  }
  widths += "]\n";
  return output_.WriteString(widths.c_str());
}

// The CMap that gives each code of the sub-font the CID of its glyph.
int CPdfFile::WriteCodeCMap(CPdfFont* font, int subFont, const FontObject& object) {
  const CSynthPdfFont* sub = font->GetSynthFont(subFont);
  const CStringA name = object.name + "-Codes";
  const int length = ReserveObject();
  if (BeginObject(object.encoding) < 0 ||
      !output_.Printf("<<\n/Type /CMap\n/CMapName %s\n%s\n", name.GetString(), kIdentityOrdering) ||
      !outputStream_.Begin(false, length, 0, kFontFilters))
    return 0;
  CStringA text;
  text.Format(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n%s def\n/CMapName %s def\n/CMapType 1 def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n%d begincidchar\n",
      kIdentityOrdering, name.GetString(), sub->CodeCount);
  for (int k = 0; k < sub->CodeCount; ++k)
    text.AppendFormat("<%02X> %u\n", kFirstSynthCode + k, font->CffProgram.CidOf(sub->Glyphs[k]));
  text += "endcidchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
  const CStringA key = GetObjectKey(object.encoding);
  return output_.WriteString(text, text.GetLength()) &&
         outputStream_.End(0, key.IsEmpty() ? nullptr : reinterpret_cast<const BYTE*>(key.GetString()),
                           key.GetLength());
}

// The CFF program the font's sub-fonts share, written once.
int CPdfFile::WriteCffProgram(CPdfFont* font) {
  const int number = font->CffFileObject;
  const int length = ReserveObject();
  const CStringA key = GetObjectKey(number);
  if (BeginObject(number) < 0 || !output_.WriteString("<<\n/Subtype /CIDFontType0C\n") ||
      !outputStream_.Write(font->CffTable.data(), static_cast<DWORD>(font->CffTable.size()), false, length, 0,
                           kFontFilters, key.IsEmpty() ? nullptr : reinterpret_cast<const BYTE*>(key.GetString()),
                           key.GetLength()))
    return 0;
  font->CffFileWritten = true;
  return 1;
}
