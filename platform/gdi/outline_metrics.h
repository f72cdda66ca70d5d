// GetOutlineTextMetrics: the metrics of the selected outline font as its
// tables give them, scaled to the font's em height in device units.
//
// Every size and position is the font-unit value of its table scaled with
// MulDiv (rounded), as FreeType reads the same tables: the em square, the
// typographic ascent, descent and line gap (OS/2 sTypo*, hhea's values
// without an OS/2 table), the font box of head, the Macintosh ascent,
// descent and line gap of hhea, the sub- and superscript boxes, the
// strikeout and underscore of OS/2 and post; otmItalicAngle is post's
// italic angle in tenths of a degree; otmEMSquare the font's units per em.
// The four string members hold offsets from the structure's start to the
// family, face, style and full names that follow it (8-bit in the code
// page of the font's character set for the A form). Thread-safe.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/text_metrics.h"

struct PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
};
static_assert(sizeof(PANOSE) == 10, "Windows layout");

#define VQX_OUTLINE_TEXT_METRIC(Name, TextMetric, Str) \
  struct Name {                                        \
    UINT otmSize;                                      \
    TextMetric otmTextMetrics;                         \
    BYTE otmFiller;                                    \
    PANOSE otmPanoseNumber;                            \
    UINT otmfsSelection;                               \
    UINT otmfsType;                                    \
    int otmsCharSlopeRise;                             \
    int otmsCharSlopeRun;                              \
    int otmItalicAngle;                                \
    UINT otmEMSquare;                                  \
    int otmAscent;                                     \
    int otmDescent;                                    \
    UINT otmLineGap;                                   \
    UINT otmsCapEmHeight;                              \
    UINT otmsXHeight;                                  \
    RECT otmrcFontBox;                                 \
    int otmMacAscent;                                  \
    int otmMacDescent;                                 \
    UINT otmMacLineGap;                                \
    UINT otmusMinimumPPEM;                             \
    POINT otmptSubscriptSize;                          \
    POINT otmptSubscriptOffset;                        \
    POINT otmptSuperscriptSize;                        \
    POINT otmptSuperscriptOffset;                      \
    UINT otmsStrikeoutSize;                            \
    int otmsStrikeoutPosition;                         \
    int otmsUnderscoreSize;                            \
    int otmsUnderscorePosition;                        \
    Str otmpFamilyName;                                \
    Str otmpFaceName;                                  \
    Str otmpStyleName;                                 \
    Str otmpFullName;                                  \
  }

VQX_OUTLINE_TEXT_METRIC(OUTLINETEXTMETRICA, TEXTMETRICA, LPSTR);
VQX_OUTLINE_TEXT_METRIC(OUTLINETEXTMETRICW, TEXTMETRICW, LPWSTR);
#undef VQX_OUTLINE_TEXT_METRIC

#ifdef UNICODE
typedef OUTLINETEXTMETRICW OUTLINETEXTMETRIC;
#else
typedef OUTLINETEXTMETRICA OUTLINETEXTMETRIC;
#endif

// With a null `metrics`, the bytes the structure and its names need.
// Otherwise fills at most `size` bytes (the structure first, then the
// names) and returns the bytes needed. 0 for a bad DC (ERROR_INVALID_HANDLE),
// a font that has no outline tables (ERROR_INVALID_PARAMETER) or a `size`
// below the structure (ERROR_INSUFFICIENT_BUFFER).
UINT GetOutlineTextMetricsA(HDC hdc, UINT size, OUTLINETEXTMETRICA* metrics);
UINT GetOutlineTextMetricsW(HDC hdc, UINT size, OUTLINETEXTMETRICW* metrics);
inline UINT GetOutlineTextMetrics(HDC h, UINT n, OUTLINETEXTMETRICA* m) { return GetOutlineTextMetricsA(h, n, m); }
inline UINT GetOutlineTextMetrics(HDC h, UINT n, OUTLINETEXTMETRICW* m) { return GetOutlineTextMetricsW(h, n, m); }
