// The font functions of GDI: creating logical fonts, the selected font's
// data, face name, character placement and language information.
#include "platform/gdi/font.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/dc/device_context.h"
#include "platform/gdi/objects.h"

namespace {

HFONT InsertFont(const LOGFONTW& description) {
  return static_cast<HFONT>(platform::InsertGdiObject(std::make_shared<platform::FontObject>(description, false)));
}

bool IsDbcsCharSet(BYTE charSet) {
  return charSet == SHIFTJIS_CHARSET || charSet == HANGEUL_CHARSET || charSet == JOHAB_CHARSET ||
         charSet == GB2312_CHARSET || charSet == CHINESEBIG5_CHARSET;
}

// The placement of UTF-16 characters, shared by both forms. `glyphs`,
// `dx` and `order` receive one entry per character (each may be null).
DWORD Place(platform::FontObject& font, platform::FontFace& face, const std::u16string& text, WCHAR* glyphs,
            UINT maxGlyphs, int* dx, int* caret, UINT* order) {
  const int em = font.EmHeight();
  // A face that reports no units would otherwise put a zero divisor into the scaling below.
  const int unitsPerEm = face.UnitsPerEm() > 0 ? face.UnitsPerEm() : 1;
  // A long text of the tallest font still reaches past an int: the sum
  // stops at the largest one.
  long long width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const WORD glyph = face.GlyphOf(text[i]);
    // Font units are scaled to the em height and rounded per character: 1139 units at em 16 of
    // 2048 give 8.9, so 9. The total is the sum of these rounded advances and so agrees with `dx`.
    const int advance = MulDiv(face.Advance(glyph), em, unitsPerEm);
    // Only `glyphs` is bounded by maxGlyphs. The other arrays, when given, must have room for the
    // whole text.
    if (glyphs && i < maxGlyphs) glyphs[i] = glyph;
    if (dx) dx[i] = advance;
    // Stored before the advance is added, so it is the character's left edge: advances 9 and 7
    // give carets 0 and 9.
    if (caret) caret[i] = static_cast<int>(width);
    if (order) order[i] = static_cast<UINT>(i);
    width = std::min<long long>(width + advance, INT_MAX);
  }
  // The low word holds the low 16 bits of the width, the high word those of the em height.
  return MAKELONG(static_cast<WORD>(width), static_cast<WORD>(em));
}

}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (font == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return InsertFont(*font);
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (font == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LOGFONTW wide;
  // The fields before the face name have the same layout in both forms, so they are copied as one
  // block; only the name needs converting.
  std::memcpy(&wide, font, offsetof(LOGFONTA, lfFaceName));
  std::memset(wide.lfFaceName, 0, sizeof wide.lfFaceName);
  // One element longer than the field and zeroed, because a name that fills lfFaceName has no
  // terminator and the conversion below reads up to one.
  char name[LF_FACESIZE + 1] = {};
  std::memcpy(name, font->lfFaceName, LF_FACESIZE);
  // A name too long for the face is cut after its last whole character; the
  // cleared buffer keeps it terminated.
  (void)MultiByteToWideChar(CP_ACP, 0, name, -1, wide.lfFaceName, LF_FACESIZE - 1);
  return InsertFont(wide);
}

DWORD GetFontData(HDC hdc, DWORD table, DWORD offset, LPVOID buffer, DWORD size) {
  auto face = platform::SelectedFace(hdc);
  if (!face) return GDI_ERROR;
  return face->Data(table, offset, buffer, size);
}

// Lengths include the terminator: a null buffer asks for the size needed, otherwise the result is
// what was written. With count 6, "Arial Black" is cut to "Arial" and 6 is returned.
int GetTextFaceW(HDC hdc, int count, LPWSTR faceName) {
  auto face = platform::SelectedFace(hdc);
  if (!face) return 0;
  const std::u16string& family = face->Family();
  if (faceName == nullptr) return static_cast<int>(family.size()) + 1;
  if (count <= 0) return 0;
  const size_t copied = family.size() < static_cast<size_t>(count - 1) ? family.size() : static_cast<size_t>(count - 1);
  std::memcpy(faceName, family.data(), copied * sizeof(WCHAR));
  faceName[copied] = 0;
  return static_cast<int>(copied) + 1;
}

int GetTextFaceA(HDC hdc, int count, LPSTR faceName) {
  auto face = platform::SelectedFace(hdc);
  if (!face) return 0;
  // Converted before measuring, so the lengths below count ANSI bytes, not UTF-16 characters.
  const std::string family = platform::AnsiFromUtf16(face->Family());
  if (faceName == nullptr) return static_cast<int>(family.size()) + 1;
  if (count <= 0) return 0;
  // Never cut a double-byte character in half.
  size_t copied = 0;
  while (copied < family.size()) {
    const size_t step = IsDBCSLeadByte(static_cast<BYTE>(family[copied])) && copied + 1 < family.size() ? 2 : 1;
    // One byte stays reserved for the terminator. With count 4 and two double-byte characters, the
    // first takes 2 of the 3 bytes, the second would need 4, and the result is 3.
    if (copied + step > static_cast<size_t>(count - 1)) break;
    copied += step;
  }
  std::memcpy(faceName, family.data(), copied);
  faceName[copied] = 0;
  return static_cast<int>(copied) + 1;
}

// A null string is accepted only when count is not positive, and then places nothing. Otherwise
// exactly `count` characters are read, without looking for a terminator.
DWORD GetCharacterPlacementW(HDC hdc, LPCWSTR string, int count, int, GCP_RESULTSW* results, DWORD) {
  std::shared_ptr<platform::FontObject> font;
  auto face = platform::SelectedFace(hdc, &font);
  if (!face || results == nullptr || (string == nullptr && count > 0)) return 0;
  const std::u16string text(string ? string : u"", count > 0 ? static_cast<size_t>(count) : 0);
  if (results->lpOutString) std::memcpy(results->lpOutString, text.data(), text.size() * sizeof(WCHAR));
  const DWORD extent = Place(*font, *face, text, results->lpGlyphs, results->nGlyphs, results->lpDx,
                             results->lpCaretPos, results->lpOrder);
  // nGlyphs is the array's capacity on entry and the number of glyphs written on return, so it may
  // change only after Place has used it. Without a glyph array it is left alone.
  if (results->lpGlyphs)
    results->nGlyphs = text.size() < results->nGlyphs ? static_cast<UINT>(text.size()) : results->nGlyphs;
  results->nMaxFit = static_cast<int>(text.size());
  return extent;
}

// The text is converted by the font's character set, not by the system code page. Place then sees
// UTF-16, so the result arrays have one entry per converted character rather than per byte.
DWORD GetCharacterPlacementA(HDC hdc, LPCSTR string, int count, int, GCP_RESULTSA* results, DWORD) {
  std::shared_ptr<platform::FontObject> font;
  auto face = platform::SelectedFace(hdc, &font);
  if (!face || results == nullptr || (string == nullptr && count > 0)) return 0;
  const std::string bytes(string ? string : "", count > 0 ? static_cast<size_t>(count) : 0);
  const UINT codePage = platform::CodePageOfCharSet(font->LogFont().lfCharSet);
  std::u16string text;
  if (codePage == 0) {
    // A symbol font takes its codes as they are.
    for (unsigned char c : bytes) text.push_back(c);
  } else {
    text = platform::Utf16FromAnsi(bytes, codePage);
  }
  // The caller gets back its own bytes, not the converted text.
  if (results->lpOutString) std::memcpy(results->lpOutString, bytes.data(), bytes.size());
  const DWORD extent = Place(*font, *face, text, results->lpGlyphs, results->nGlyphs, results->lpDx,
                             results->lpCaretPos, results->lpOrder);
  if (results->lpGlyphs)
    results->nGlyphs = text.size() < results->nGlyphs ? static_cast<UINT>(text.size()) : results->nGlyphs;
  results->nMaxFit = static_cast<int>(text.size());
  return extent;
}

DWORD GetFontLanguageInfo(HDC hdc) {
  std::shared_ptr<platform::FontObject> font;
  auto face = platform::SelectedFace(hdc, &font);
  if (!face) return GCP_ERROR;
  DWORD info = 0;
  // This bit follows the character set the font was created with, while the kerning bit depends on
  // the face that was realized for it.
  if (IsDbcsCharSet(font->LogFont().lfCharSet)) info |= GCP_DBCS;
  if (face->HasKerning()) info |= GCP_USEKERNING;
  return info;
}
