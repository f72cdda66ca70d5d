// CTtf: the placement of a run of characters from the font's own tables,
// and the test whether GDI maps characters as the font's cmap does.
#include <cstdlib>
#include <vector>

#include "formats/ttf/CTtf.h"
#include "formats/ttf/TtfLayout.h"
#include "platform/base/codepage.h"
#include "platform/gdi/objects.h"
#include "support/base/ProductInfo.h"

int CTtf::MatchesGdiGlyphs(HDC hdc) {
  if (gdiMatch_ != -1) return gdiMatch_;
  int result = 0;
  if (segmentCmap_.segCount == 0 || !IsUnicodeCmap()) {
    result = 0;
  } else if (ProductInfo.Win9xLevel != 0) {
    result = 1;
  } else {
    WORD first = 0, last = 0;
    if (GetOS2CharRange(&first, &last) != nullptr) {
      // The first character with a glyph that draws something (or none);
      // when no character below the last one qualifies, the last one.
      DWORD test = first;
      while (test < last) {
        const WORD glyph = CharToGlyph(static_cast<WORD>(test));
        if (glyph == 0 || GetGlyphData(glyph, nullptr, nullptr) != 0) break;
        ++test;
      }
      const WCHAR character = static_cast<WCHAR>(test);
      WCHAR gdiGlyph = 0;
      GCP_RESULTSW results = {};
      results.lStructSize = sizeof results;
      results.lpGlyphs = &gdiGlyph;
      results.nGlyphs = 1;
      const DWORD placed = GetCharacterPlacementW(hdc, &character, 1, 0, &results, GetFontLanguageInfo(hdc) & FLI_MASK);
      result = placed != 0 && gdiGlyph == CharToGlyph(character) ? 1 : 0;
    }
  }
  gdiMatch_ = result;
  return result;
}

DWORD CTtf::GetCharacterPlacement(HDC hdc, const WCHAR* string, int count, int maxExtent, GCP_RESULTSW* results,
                                  DWORD flags) {
  if (count < 0) count = 0;
  if (results) {
    for (int i = 0; i < count; ++i) {
      if (results->lpDx) results->lpDx[i] = 0;
      if (results->lpGlyphs) results->lpGlyphs[i] = 0;
      if (results->lpOrder) results->lpOrder[i] = static_cast<UINT>(i);
    }
  }
  if (ProductInfo.NtLevel != 0 && MatchesGdiGlyphs(hdc) == 1) {
    return GetCharacterPlacementW(hdc, string, count, maxExtent, results, flags);
  }
  if (results == nullptr || results->lpGlyphs == nullptr) return 1;
  if (segmentCmap_.segCount != 0 && !IsUnicodeCmap()) {
    // A double-byte cmap is indexed by the code page's codes. The buffer
    // holds two bytes per character, the most these code pages take, so no
    // run loses glyphs.
    std::vector<char> bytes(2 * static_cast<size_t>(count) + 1);
    const int converted = WideCharToMultiByte(segmentCmap_.codePage, 0, string, count, bytes.data(),
                                              static_cast<int>(bytes.size()), nullptr, nullptr);
    int out = 0;
    const size_t length = converted > 0 ? static_cast<size_t>(converted) : 0;
    for (size_t i = 0; i < length && out < count; ++i) {
      const BYTE lead = static_cast<BYTE>(bytes[i]);
      WORD code = lead;
      if (IsDBCSLeadByteEx(segmentCmap_.codePage, lead) && i + 1 < length) {
        code = static_cast<WORD>(lead * 256 + static_cast<BYTE>(bytes[++i]));
      }
      results->lpGlyphs[out++] = CharToGlyph(code);
    }
  } else {
    for (int i = 0; i < count; ++i) results->lpGlyphs[i] = CharToGlyph(string[i]);
  }
  if (results->lpDx) {
    HGDIOBJ font = GetCurrentObject(hdc, OBJ_FONT);
    LOGFONTA description;
    if (font != nullptr && GetObjectA(font, sizeof description, &description) == sizeof description) {
      const int emSize = std::abs(description.lfHeight);
      for (int i = 0; i < count; ++i) results->lpDx[i] = GetScaledAdvance(results->lpGlyphs[i], emSize);
    }
  }
  results->nGlyphs = static_cast<UINT>(count);
  return 1;
}
