// Fonts: logical fonts, the font selected into a DC, its file data and the
// placement of characters, and the private fonts added at run time.
//
// A logical font is realized on first use: the font files added with
// AddFontResource (font_resources.h) are searched first for a face whose
// family (name ID 1, any platform) equals the face name without case,
// closest in weight and slant; then fontconfig chooses from the system's
// fonts, which always gives some font. Fonts are read with FreeType.
// Thread-safe.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/charset.h"
#include "platform/gdi/font_resources.h"
#include "platform/gdi/logfont.h"

// Null with ERROR_INVALID_PARAMETER for a null description.
[[nodiscard]] HFONT CreateFontIndirectA(const LOGFONTA* font);
[[nodiscard]] HFONT CreateFontIndirectW(const LOGFONTW* font);
[[nodiscard]] inline HFONT CreateFontIndirect(const LOGFONTA* f) { return CreateFontIndirectA(f); }
[[nodiscard]] inline HFONT CreateFontIndirect(const LOGFONTW* f) { return CreateFontIndirectW(f); }

// The tag of a table as GetFontData takes it: the tag's four bytes in file
// order read as a little-endian DWORD.
#define VQX_FONT_TABLE(a, b, c, d)                                                              \
  (static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) | \
   (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24))

// The font file's bytes from `offset`: table 0 the whole font (for a member
// of a collection, from the member's offset table to the end of the file,
// with the table offsets relative to the file's start, as Windows gives
// them); the tag "ttcf" the whole collection file (GDI_ERROR for a font
// that is not in a collection); any other tag that table. With a null
// buffer or size 0, the number of bytes from `offset`; otherwise the bytes
// copied, at most `size`. GDI_ERROR for a bad DC, a font that is not an
// sfnt font (TrueType or OpenType), a missing table or an offset at or past
// the end (ERROR_INVALID_PARAMETER / ERROR_INVALID_HANDLE).
[[nodiscard]] DWORD GetFontData(HDC hdc, DWORD table, DWORD offset, LPVOID buffer, DWORD size);

// The family name of the font the DC's font realized; copies at most
// count - 1 characters and a NUL. Returns the characters copied with the
// NUL; with a null buffer the length of the name with its NUL. 0 for a bad DC.
[[nodiscard]] int GetTextFaceA(HDC hdc, int count, LPSTR faceName);
[[nodiscard]] int GetTextFaceW(HDC hdc, int count, LPWSTR faceName);
[[nodiscard]] inline int GetTextFace(HDC h, int n, LPSTR f) { return GetTextFaceA(h, n, f); }
[[nodiscard]] inline int GetTextFace(HDC h, int n, LPWSTR f) { return GetTextFaceW(h, n, f); }

#define GCP_DBCS 0x0001
#define GCP_REORDER 0x0002
#define GCP_USEKERNING 0x0008
#define GCP_GLYPHSHAPE 0x0010
#define GCP_LIGATE 0x0020
#define GCP_DIACRITIC 0x0100
#define GCP_KASHIDA 0x0400
#define GCP_ERROR 0x8000
#define FLI_MASK 0x103B
#define FLI_GLYPHS 0x00040000

struct GCP_RESULTSA {
  DWORD lStructSize;
  LPSTR lpOutString;
  UINT* lpOrder;
  int* lpDx;
  int* lpCaretPos;
  LPSTR lpClass;
  LPWSTR lpGlyphs;
  UINT nGlyphs;
  int nMaxFit;
};
struct GCP_RESULTSW {
  DWORD lStructSize;
  LPWSTR lpOutString;
  UINT* lpOrder;
  int* lpDx;
  int* lpCaretPos;
  LPSTR lpClass;
  LPWSTR lpGlyphs;
  UINT nGlyphs;
  int nMaxFit;
};

// One glyph per character, from the font's Unicode cmap (a symbol-only font
// also maps U+0020..U+00FF through U+F020..U+F0FF); 0 where the font has no
// glyph. The A form takes text in the code page of the font's character
// set (a double-byte character is one character). Fills, when given:
// lpGlyphs (at most nGlyphs entries; nGlyphs becomes the count written),
// lpDx (advances in device units at the font's em height), lpOrder
// (0, 1, 2 ...), lpOutString (a copy), lpCaretPos (running positions);
// nMaxFit becomes the characters placed. `maxExtent` and `flags` are not
// looked at. Returns the width in the low word and the height in the high
// word; 0 for a bad DC or a null results block.
[[nodiscard]] DWORD GetCharacterPlacementA(HDC hdc, LPCSTR string, int count, int maxExtent, GCP_RESULTSA* results,
                                           DWORD flags);
[[nodiscard]] DWORD GetCharacterPlacementW(HDC hdc, LPCWSTR string, int count, int maxExtent, GCP_RESULTSW* results,
                                           DWORD flags);

// GCP_DBCS for a font of a double-byte character set, GCP_USEKERNING for a
// font with kerning data; GCP_ERROR for a bad DC.
DWORD GetFontLanguageInfo(HDC hdc);
