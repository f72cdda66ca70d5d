// TEXTMETRIC and character widths of the selected font, from its tables.
#include "platform/gdi/text_metrics.h"

#include <string>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/dc/device_context.h"
#include "platform/gdi/font.h"

namespace {

// Reads a font's vertical metrics, widths, weight and character range from its sfnt tables and
// scales them from font units to the font's em height. Both GetTextMetrics forms resolve the DC's
// font through FillCommon and MeasureTextMetrics, and the A form then narrows the wide result. A
// finished measurement is stored in the FontObject, so the tables are read again only when it
// holds none. CharWidths takes a separate route that stores nothing and scales each glyph's
// advance.
int Big16(const BYTE* p) { return static_cast<SHORT>((p[0] << 8) | p[1]); }
// Keeps the value unsigned: bytes FF FE give 65534 here and -2 through Big16.
int BigU16(const BYTE* p) { return (p[0] << 8) | p[1]; }

// A table of an sfnt face, at least `minimum` bytes of it; false when the
// face has no such table or it is shorter.
bool LoadTable(const platform::FontFace& face, DWORD tag, BYTE* out, DWORD minimum) {
  // The buffer's contents count only on true; ReadFontUnits tests the result before it uses a
  // byte.
  if (!face.IsSfnt()) return false;
  return face.Data(tag, 0, out, minimum) == minimum;
}

// The metrics in font units, as the tables give them.
struct FontUnits {
  int ascent = 0;
  int descent = 0;
  int externalLeading = 0;
  int averageWidth = 0;
  int maxWidth = 0;
  int weight = FW_NORMAL;
  bool fixedPitch = false;
  WCHAR firstChar = 0x20;
  WCHAR lastChar = 0xFFFC;
};

// Prefers OS/2, then hhea, then the face's em and cell, and patches missing widths at the end, so
// a face without tables still yields a full set.
FontUnits ReadFontUnits(const platform::FontFace& face) {
  FontUnits units;
  BYTE hhea[12] = {};
  // 78 bytes reach just past the two heights at 74 and 76; a shorter OS/2 table counts as absent
  // and hhea supplies the heights.
  BYTE os2[78] = {};
  BYTE post[16] = {};
  const bool hasHhea = LoadTable(face, VQX_FONT_TABLE('h', 'h', 'e', 'a'), hhea, sizeof hhea);
  const bool hasOs2 = LoadTable(face, VQX_FONT_TABLE('O', 'S', '/', '2'), os2, sizeof os2);
  const int hheaAscent = hasHhea ? Big16(hhea + 4) : 0;
  // hhea stores depth below the baseline as a negative number, so -434 becomes 434 and can be
  // added to the ascent.
  const int hheaDescent = hasHhea ? -Big16(hhea + 6) : 0;
  if (hasOs2) {
    units.ascent = BigU16(os2 + 74);
    units.descent = BigU16(os2 + 76);
    units.averageWidth = Big16(os2 + 2);
    units.weight = BigU16(os2 + 4);
    units.firstChar = static_cast<WCHAR>(BigU16(os2 + 64));
    units.lastChar = static_cast<WCHAR>(BigU16(os2 + 66));
  } else if (hasHhea) {
    units.ascent = hheaAscent;
    units.descent = hheaDescent;
  } else {
    // No tables to read: the em above the baseline, the rest of the cell below.
    units.ascent = face.UnitsPerEm();
    units.descent = face.CellHeight() > units.ascent ? face.CellHeight() - units.ascent : 0;
  }
  if (hasHhea) {
    // A line gap of 200 with a cell of 2300 units against hhea's 2200 leaves 100; a gap of 50
    // would give -50 and is clamped to 0. Without OS/2 both heights are equal and the whole gap
    // counts.
    const int gap = Big16(hhea + 8) - ((units.ascent + units.descent) - (hheaAscent + hheaDescent));
    units.externalLeading = gap > 0 ? gap : 0;
    units.maxWidth = BigU16(hhea + 10);
  }
  if (units.averageWidth <= 0) units.averageWidth = face.Advance(face.GlyphOf(u'x'));
  // Needs the average settled on the line before, since it falls back to that.
  if (units.maxWidth <= 0) units.maxWidth = units.averageWidth;
  units.fixedPitch = LoadTable(face, VQX_FONT_TABLE('p', 'o', 's', 't'), post, sizeof post) &&
                     (post[12] | post[13] | post[14] | post[15]) != 0;
  return units;
}

}  // namespace

namespace platform {

void MeasureTextMetrics(FontObject& font, const FontFace& face, TEXTMETRICW* out) {
  // The digitized aspect is the machine's as it is now; the rest is the
  // font's own.
  const MachineProfile& machine = platform::Machine();
  // A cached result carries the dots per inch of the time it was stored, so both aspects are
  // overwritten on this path.
  if (font.Measured(out)) {
    out->tmDigitizedAspectX = machine.dpiX;
    out->tmDigitizedAspectY = machine.dpiY;
    return;
  }
  const LOGFONTW& logFont = font.LogFont();
  const FontUnits units = ReadFontUnits(face);
  const int em = font.EmHeight();
  const int unitsPerEm = face.UnitsPerEm() > 0 ? face.UnitsPerEm() : 1;
  const auto scale = [&](int value) { return MulDiv(value, em, unitsPerEm); };
  *out = TEXTMETRICW{};
  out->tmAscent = scale(units.ascent);
  out->tmDescent = scale(units.descent);
  // Adds the rounded parts so that height equals ascent plus descent exactly: with em 16 and 2048
  // units per em, 1854 and 434 become 14 and 3, hence 17, while scaling their sum would give 18.
  out->tmHeight = out->tmAscent + out->tmDescent;
  out->tmInternalLeading = out->tmHeight > em ? out->tmHeight - em : 0;
  out->tmExternalLeading = scale(units.externalLeading);
  out->tmAveCharWidth = scale(units.averageWidth);
  out->tmMaxCharWidth = scale(units.maxWidth);
  out->tmWeight = logFont.lfWeight != FW_DONTCARE ? logFont.lfWeight : units.weight;
  out->tmDigitizedAspectX = machine.dpiX;
  out->tmDigitizedAspectY = machine.dpiY;
  out->tmItalic = logFont.lfItalic || face.Italic() ? 255 : 0;
  out->tmUnderlined = logFont.lfUnderline ? 255 : 0;
  out->tmStruckOut = logFont.lfStrikeOut ? 255 : 0;
  // The low bit set means a variable pitch.
  out->tmPitchAndFamily =
      static_cast<BYTE>((logFont.lfPitchAndFamily & 0xF0) | (units.fixedPitch ? 0 : TMPF_FIXED_PITCH) |
                        (face.IsSfnt() ? TMPF_VECTOR | TMPF_TRUETYPE : 0));
  out->tmCharSet = logFont.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : logFont.lfCharSet;
  out->tmFirstChar = units.firstChar;
  out->tmLastChar = units.lastChar;
  out->tmDefaultChar = 0x1F;
  out->tmBreakChar = 0x20;
  font.SetMeasured(*out);
}

void NarrowTextMetrics(const TEXTMETRICW& wide, TEXTMETRICA* metrics) {
  *metrics = TEXTMETRICA{};
  metrics->tmHeight = wide.tmHeight;
  metrics->tmAscent = wide.tmAscent;
  metrics->tmDescent = wide.tmDescent;
  metrics->tmInternalLeading = wide.tmInternalLeading;
  metrics->tmExternalLeading = wide.tmExternalLeading;
  metrics->tmAveCharWidth = wide.tmAveCharWidth;
  metrics->tmMaxCharWidth = wide.tmMaxCharWidth;
  metrics->tmWeight = wide.tmWeight;
  metrics->tmOverhang = wide.tmOverhang;
  metrics->tmDigitizedAspectX = wide.tmDigitizedAspectX;
  metrics->tmDigitizedAspectY = wide.tmDigitizedAspectY;
  // The wide range does not fit a byte (its default last character is 0xFFFC), so fixed byte
  // values stand here.
  metrics->tmFirstChar = 0x1E;
  metrics->tmLastChar = 0xFF;
  metrics->tmDefaultChar = 0x1F;
  metrics->tmBreakChar = 0x20;
  metrics->tmItalic = wide.tmItalic;
  metrics->tmUnderlined = wide.tmUnderlined;
  metrics->tmStruckOut = wide.tmStruckOut;
  metrics->tmPitchAndFamily = wide.tmPitchAndFamily;
  metrics->tmCharSet = wide.tmCharSet;
}

}  // namespace platform

namespace {

// The metrics of the W form; the A form takes its own character fields.
bool FillCommon(HDC hdc, TEXTMETRICW* out) {
  std::shared_ptr<platform::FontObject> font;
  const auto selected = platform::SelectedFace(hdc, &font);
  if (!selected) return false;
  platform::MeasureTextMetrics(*font, *selected, out);
  return true;
}

// The UTF-16 text of one code of the A form.
std::u16string CharacterOf(UINT code, const platform::FontObject& font) {
  const UINT codePage = platform::CodePageOfCharSet(font.LogFont().lfCharSet);
  if (codePage == 0) return std::u16string(1, static_cast<char16_t>(code & 0xFF));
  std::string bytes;
  // Code 0x82A0 becomes the bytes 82 A0 and 0x41 the single byte 41, which the code page then
  // decodes.
  if (code > 0xFF) bytes.push_back(static_cast<char>(code >> 8));
  bytes.push_back(static_cast<char>(code & 0xFF));
  return platform::Utf16FromAnsi(bytes, codePage);
}

BOOL CharWidths(HDC hdc, UINT first, UINT last, int* widths, bool wide) {
  if (widths == nullptr || last < first) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<platform::FontObject> font;
  const auto selected = platform::SelectedFace(hdc, &font);
  if (!selected) return FALSE;
  const platform::FontFace& face = *selected;
  const int em = font->EmHeight();
  const int unitsPerEm = face.UnitsPerEm() > 0 ? face.UnitsPerEm() : 1;
  // The test sits at the end of the body because with last at 0xFFFFFFFF a condition of code <=
  // last would stay true after the wrap to 0.
  for (UINT code = first;; ++code) {
    WORD glyph = 0;
    if (wide) {
      glyph = face.GlyphOf(code);
    } else {
      const std::u16string text = CharacterOf(code, *font);
      // A byte sequence that is no character of the code page has no glyph.
      if (text.size() == 1 && text[0] != 0xFFFD) glyph = face.GlyphOf(text[0]);
    }
    widths[code - first] = MulDiv(face.Advance(glyph), em, unitsPerEm);
    if (code == last) break;
  }
  return TRUE;
}

}  // namespace

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
  if (metrics == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return FillCommon(hdc, metrics) ? TRUE : FALSE;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics) {
  if (metrics == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TEXTMETRICW wide;
  // On failure the caller's structure stays untouched, because the measuring goes into the local
  // copy.
  if (!FillCommon(hdc, &wide)) return FALSE;
  platform::NarrowTextMetrics(wide, metrics);
  return TRUE;
}

BOOL GetCharWidthA(HDC hdc, UINT first, UINT last, int* widths) { return CharWidths(hdc, first, last, widths, false); }

BOOL GetCharWidthW(HDC hdc, UINT first, UINT last, int* widths) { return CharWidths(hdc, first, last, widths, true); }
