// The graphics engine's interface to printer drivers: the types, the engine
// objects a driver is handed (surfaces, paths, clips, brushes, colour
// translations, transforms, strings, fonts), the driver's entry points
// (Drv*) with their function indices, and the engine services (Eng* and the
// object services) a driver calls.
//
// Widths are those of the Windows interface: LONG and ULONG 32-bit, WCHAR
// UTF-16, FLOATL a float (user-mode drivers), FIX a 28.4 fixed-point
// number. Structures that hold pointers take the host's pointer size, so a
// driver states sizes with sizeof of these structures, never with numbers.
//
// Ownership. Every object a Drv* call is handed (SURFOBJ, PATHOBJ, CLIPOBJ,
// BRUSHOBJ, XLATEOBJ, XFORMOBJ, STROBJ, FONTOBJ) belongs to the engine and
// lives until the call returns, except the device surface (until
// EngDeleteSurface), a FONTOBJ's consumer field (kept with the font
// realization until DrvDestroyFont) and a brush's realization (kept with
// the brush). Pointers the object services return point into the object
// and live as long as it.
//
// Threads: the engine calls the hooks of one device one at a time; the
// object services may be called only from inside the Drv* call that was
// handed the object. EngSetLastError and EngGetLastError are per thread.
//
// Failure: the Eng* services return 0 (FALSE, null) on failure with the
// reason in the last error, as the Win32 functions do.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/devmode.h"
#include "platform/gdi/logfont.h"

// --- Base types ------------------------------------------------------------
// (POINTL, SIZEL and RECTL come with devmode.h.)

typedef ULONG FLONG;
typedef LONG FIX;  // 28.4 fixed point
typedef FLOAT FLOATL;
typedef ULONG MIX;   // foreground ROP2 in the low byte, background in the next
typedef ULONG ROP4;  // foreground ROP3 in the low byte, background in the next
typedef ULONG HGLYPH;
typedef LONG PTRDIFF;
typedef FLOAT FLOATOBJ;  // user-mode drivers compute in floats
typedef void (*PFN)();
typedef void* PVOID;
typedef DWORD* PDWORD;

VQX_DECLARE_HANDLE(HSURF);
VQX_DECLARE_HANDLE(DHSURF);
VQX_DECLARE_HANDLE(DHPDEV);
VQX_DECLARE_HANDLE(HDEV);

#define LTOFX(x) (static_cast<FIX>(x) * 16)
#define FXTOL(x) (static_cast<LONG>(x) >> 4)

struct POINTFIX {
  FIX x;
  FIX y;
};
struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};
struct XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
};
static_assert(sizeof(RECTL) == 16 && sizeof(POINTFIX) == 8 && sizeof(RECTFX) == 16, "DDI geometry layout");
static_assert(sizeof(XFORML) == 24, "XFORML layout");

union FLOAT_LONG {
  FLOATL e;
  LONG l;
};

// --- Driver registration ---------------------------------------------------

#define DDI_DRIVER_VERSION_NT4 0x00020000
#define DDI_DRIVER_VERSION_SP3 0x00020003
#define DDI_DRIVER_VERSION_NT5 0x00030000
// The version this engine reports to DrvEnableDriver.
#define DDI_ENGINE_VERSION DDI_DRIVER_VERSION_NT5

#define DRVQUERY_USERMODE 0x00000001

struct DRVFN {
  ULONG iFunc;
  PFN pfn;
};
struct DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
};

// Function indices of the hook table.
#define INDEX_DrvEnablePDEV 0
#define INDEX_DrvCompletePDEV 1
#define INDEX_DrvDisablePDEV 2
#define INDEX_DrvEnableSurface 3
#define INDEX_DrvDisableSurface 4
#define INDEX_DrvResetPDEV 7
#define INDEX_DrvDisableDriver 8
#define INDEX_DrvRealizeBrush 12
#define INDEX_DrvStrokePath 14
#define INDEX_DrvFillPath 15
#define INDEX_DrvStrokeAndFillPath 16
#define INDEX_DrvPaint 17
#define INDEX_DrvBitBlt 18
#define INDEX_DrvCopyBits 19
#define INDEX_DrvStretchBlt 20
#define INDEX_DrvTextOut 23
#define INDEX_DrvEscape 24
#define INDEX_DrvDrawEscape 25
#define INDEX_DrvQueryFont 26
#define INDEX_DrvQueryFontTree 27
#define INDEX_DrvQueryFontData 28
#define INDEX_DrvLineTo 31
#define INDEX_DrvSendPage 32
#define INDEX_DrvStartPage 33
#define INDEX_DrvEndDoc 34
#define INDEX_DrvStartDoc 35
#define INDEX_DrvGetGlyphMode 37
#define INDEX_DrvDestroyFont 43
#define INDEX_DrvFontManagement 47
#define INDEX_DrvQueryAdvanceWidths 53
// One past the highest index the engine knows.
#define INDEX_LAST 54

// --- Device description ----------------------------------------------------

struct CIECHROMA {
  LONG x;
  LONG y;
  LONG Y;
};
struct COLORINFO {
  CIECHROMA Red, Green, Blue, Cyan, Magenta, Yellow, AlignmentWhite;
  LONG RedGamma, GreenGamma, BlueGamma;
  LONG MagentaInCyanDye, YellowInCyanDye, CyanInMagentaDye, YellowInMagentaDye, CyanInYellowDye, MagentaInYellowDye;
};

struct GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;  // millimetres
  ULONG ulVertSize;
  ULONG ulHorzRes;  // device pixels
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;  // device pixels
  SIZEL szlPhysSize;     // device pixels
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
};

// flGraphicsCaps of DEVINFO.
#define GCAPS_BEZIERS 0x00000001
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_COLOR_DITHER 0x00000020
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_DONTJOURNAL 0x00002000
#define GCAPS_ARBRUSHOPAQUE 0x00008000
#define GCAPS_DITHERONREALIZE 0x00200000

struct DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
};

// --- Surfaces --------------------------------------------------------------

// Bitmap formats (iBitmapFormat, iDitherFormat).
#define BMF_1BPP 1
#define BMF_4BPP 2
#define BMF_8BPP 3
#define BMF_16BPP 4
#define BMF_24BPP 5
#define BMF_32BPP 6
#define BMF_4RLE 7
#define BMF_8RLE 8

// fjBitmap, and the flags of EngCreateBitmap.
#define BMF_TOPDOWN 0x0001
#define BMF_NOZEROINIT 0x0002
#define BMF_DONTCACHE 0x0004
#define BMF_USERMEM 0x0008

// iType.
#define STYPE_BITMAP 0
#define STYPE_DEVICE 1
#define STYPE_DEVBITMAP 3

struct SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;   // the lowest address of the bits (engine bitmaps)
  PVOID pvScan0;  // the first (top) row
  LONG lDelta;    // bytes from one row to the next below it; negative bottom-up
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
};

// Hooks a driver asks for when it associates its surface (flHooks).
#define HOOK_BITBLT 0x00000001
#define HOOK_STRETCHBLT 0x00000002
#define HOOK_PLGBLT 0x00000004
#define HOOK_TEXTOUT 0x00000008
#define HOOK_PAINT 0x00000010
#define HOOK_STROKEPATH 0x00000020
#define HOOK_FILLPATH 0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_LINETO 0x00000100
#define HOOK_COPYBITS 0x00000400

// --- Paths -----------------------------------------------------------------

// PATHOBJ fl.
#define PO_BEZIERS 0x00000001
#define PO_ELLIPSE 0x00000002
#define PO_ALL_INTEGERS 0x00000004
#define PO_ENUM_AS_INTEGERS 0x00000008

// PATHDATA flags.
#define PD_BEGINSUBPATH 0x00000001
#define PD_ENDSUBPATH 0x00000002
#define PD_RESETSTYLE 0x00000004
#define PD_CLOSEFIGURE 0x00000008
#define PD_BEZIERS 0x00000010
#define PD_ALL (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_RESETSTYLE | PD_CLOSEFIGURE | PD_BEZIERS)

struct PATHOBJ {
  FLONG fl;
  ULONG cCurves;  // lines and Béziers of the path
};
struct PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;
};

// Fill options of DrvFillPath and DrvStrokeAndFillPath.
#define FP_ALTERNATEMODE 1
#define FP_WINDINGMODE 2

// LINEATTRS fl, iJoin, iEndCap.
#define LA_GEOMETRIC 0x00000001
#define LA_ALTERNATE 0x00000002
#define LA_STARTGAP 0x00000004
#define LA_STYLED 0x00000008
#define JOIN_ROUND 0
#define JOIN_BEVEL 1
#define JOIN_MITER 2
#define ENDCAP_ROUND 0
#define ENDCAP_SQUARE 1
#define ENDCAP_BUTT 2

struct LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;  // e for geometric lines (world units), l for cosmetic (pixels)
  FLOATL eMiterLimit;
  ULONG cstyle;
  FLOAT_LONG* pstyle;  // cstyle entries, dash first; null: solid
  FLOAT_LONG elStyleState;
};

// --- Clipping --------------------------------------------------------------

// iDComplexity, iFComplexity.
#define DC_TRIVIAL 0
#define DC_RECT 1
#define DC_COMPLEX 3
#define FC_RECT 1
#define FC_RECT4 2
#define FC_COMPLEX 3
// iMode.
#define TC_RECTANGLES 0
#define TC_PATHOBJ 2
// CLIPOBJ_cEnumStart.
#define CT_RECTANGLES 0
#define CD_RIGHTDOWN 0
#define CD_LEFTDOWN 1
#define CD_RIGHTUP 2
#define CD_LEFTUP 3
#define CD_ANY 4

struct CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;  // device pixels, right and bottom excluded
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
};
struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};

// --- Brushes and colours ---------------------------------------------------

struct BRUSHOBJ {
  ULONG iSolidColor;  // device colour (COLORREF for an RGB device), 0xFFFFFFFF: not solid
  PVOID pvRbrush;     // the driver's realization, once made
  FLONG flColorType;
};

// XLATEOBJ flXlate, the palette kinds, and XLATEOBJ_cGetPalette.
#define XO_TRIVIAL 0x00000001
#define XO_TABLE 0x00000002
#define XO_TO_MONO 0x00000004
#define XO_SRCPALETTE 1
#define XO_DESTPALETTE 2
#define PAL_INDEXED 0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004
#define PAL_BGR 0x00000008

struct XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  ULONG* pulXlate;  // cEntries device colours, with XO_TABLE
};

struct COLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
};

// Hatch indices of DrvRealizeBrush (HS_DDI_MAX and above: a pattern).
#define HS_DDI_MAX 6

// --- Transforms ------------------------------------------------------------

struct XFORMOBJ {
  ULONG ulReserved;
};
// XFORMOBJ_iGetXform.
#define GX_IDENTITY 0
#define GX_OFFSET 1
#define GX_SCALE 2
#define GX_GENERAL 3
// XFORMOBJ_bApplyXform.
#define XF_LTOL 0
#define XF_INV_LTOL 1
#define XF_LTOFX 2
#define XF_INV_FXTOL 3

// --- Text and fonts --------------------------------------------------------

struct GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];
};
struct GLYPHDEF {
  GLYPHBITS* pgb;
};
struct GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;  // device pixels, on the baseline
};
struct GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTFIX ptqD[2];
};

// STROBJ flAccel.
#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001
#define SO_HORIZONTAL 0x00000002
#define SO_VERTICAL 0x00000004
#define SO_REVERSED 0x00000008
#define SO_ZERO_BEARINGS 0x00000010
#define SO_GLYPHINDEX_TEXTOUT 0x00000100
#define SO_DXDY 0x00000400

struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  ULONG ulCharInc;    // fixed advance in pixels, 0 when glyphs are placed one by one
  RECTL rclBkGround;  // device pixels
  GLYPHPOS* pgp;      // all positions, or null: enumerate with STROBJ_bEnum
  LPWSTR pwszOrg;     // the text (glyph indices with SO_GLYPHINDEX_TEXTOUT), cGlyphs code units
};

// FONTOBJ flFontType.
#define FO_TYPE_RASTER 0x00000001
#define FO_TYPE_DEVICE 0x00000002
#define FO_TYPE_TRUETYPE 0x00000004
#define FO_SIM_BOLD 0x00002000
#define FO_SIM_ITALIC 0x00004000
#define FO_EM_HEIGHT 0x00008000
// DrvGetGlyphMode.
#define FO_HGLYPHS 0
#define FO_GLYPHBITS 1
#define FO_PATHOBJ 2

struct FONTOBJ {
  ULONG iUniq;  // the realization's identity
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;  // the TrueType file's identity
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;  // the driver's, freed by it in DrvDestroyFont
  PVOID pvProducer;
};

// IFIMETRICS flInfo, fsSelection, fsType.
#define FM_INFO_TECH_TRUETYPE 0x00000001
#define FM_INFO_TECH_BITMAP 0x00000002
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_NEGATIVE 0x0004
#define FM_SEL_OUTLINED 0x0008
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020
#define FM_SEL_REGULAR 0x0040
#define FM_TYPE_LICENSED 0x0002
#define FM_READONLY_EMBED 0x0004
#define FM_EDITABLE_EMBED 0x0008
#define FM_NO_EMBEDDING FM_TYPE_LICENSED

// The metrics of a font as the engine describes it. The names are UTF-16
// strings inside the same block, at byte offsets (dpwsz...) from the start
// of the structure.
struct IFIMETRICS {
  ULONG cjThis;  // the whole block, names included
  ULONG cjIfiExtra;
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;  // non-zero: a font embedded in a document
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  SHORT fwdUnitsPerEm;
  SHORT fwdLowestPPEm;
  SHORT fwdWinAscender;
  SHORT fwdWinDescender;
  SHORT fwdMacAscender;
  SHORT fwdMacDescender;
  SHORT fwdMacLineGap;
  SHORT fwdTypoAscender;
  SHORT fwdTypoDescender;
  SHORT fwdTypoLineGap;
  SHORT fwdAveCharWidth;
  SHORT fwdMaxCharInc;
  SHORT fwdCapHeight;
  SHORT fwdXHeight;
  SHORT fwdSubscriptXSize;
  SHORT fwdSubscriptYSize;
  SHORT fwdSubscriptXOffset;
  SHORT fwdSubscriptYOffset;
  SHORT fwdSuperscriptXSize;
  SHORT fwdSuperscriptYSize;
  SHORT fwdSuperscriptXOffset;
  SHORT fwdSuperscriptYOffset;
  SHORT fwdUnderscoreSize;
  SHORT fwdUnderscorePosition;
  SHORT fwdStrikeoutSize;
  SHORT fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  BYTE panose[10];
};

// --- Documents, memory -----------------------------------------------------

// DrvEndDoc flags.
#define ED_ABORTDOC 1

// EngAllocMem flags.
#define FL_ZERO_MEMORY 0x00000001

// --- The driver's entry points ---------------------------------------------
// A driver module exports DrvEnableDriver (and may export DrvQueryDriverInfo
// and DrvDisableDriver) by name; every other entry point is reached through
// the table DrvEnableDriver fills, by function index. The declarations give
// each its C linkage and its signature.

extern "C" {
BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
void DrvDisableDriver();

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                     ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName, HANDLE hDriver);
void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
void DrvDisablePDEV(DHPDEV dhpdev);
BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
HSURF DrvEnableSurface(DHPDEV dhpdev);
void DrvDisableSurface(DHPDEV dhpdev);

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl);
BOOL DrvStartPage(SURFOBJ* pso);
BOOL DrvSendPage(SURFOBJ* pso);

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix);
BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions);
BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL DrvCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, POINTL* pptlSrc);
BOOL DrvStretchBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode);
BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch);

ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
void DrvDestroyFont(FONTOBJ* pfo);
IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize);
BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs);
ULONG DrvFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
ULONG DrvDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);
}

// The driver's entry points as pointer types, for the engine's calls
// through the hook table.
typedef decltype(&DrvEnableDriver) PFN_DrvEnableDriver;
typedef decltype(&DrvQueryDriverInfo) PFN_DrvQueryDriverInfo;
typedef decltype(&DrvDisableDriver) PFN_DrvDisableDriver;
typedef decltype(&DrvEnablePDEV) PFN_DrvEnablePDEV;
typedef decltype(&DrvCompletePDEV) PFN_DrvCompletePDEV;
typedef decltype(&DrvDisablePDEV) PFN_DrvDisablePDEV;
typedef decltype(&DrvResetPDEV) PFN_DrvResetPDEV;
typedef decltype(&DrvEnableSurface) PFN_DrvEnableSurface;
typedef decltype(&DrvDisableSurface) PFN_DrvDisableSurface;
typedef decltype(&DrvStartDoc) PFN_DrvStartDoc;
typedef decltype(&DrvEndDoc) PFN_DrvEndDoc;
typedef decltype(&DrvStartPage) PFN_DrvStartPage;
typedef decltype(&DrvSendPage) PFN_DrvSendPage;
typedef decltype(&DrvStrokePath) PFN_DrvStrokePath;
typedef decltype(&DrvFillPath) PFN_DrvFillPath;
typedef decltype(&DrvStrokeAndFillPath) PFN_DrvStrokeAndFillPath;
typedef decltype(&DrvBitBlt) PFN_DrvBitBlt;
typedef decltype(&DrvCopyBits) PFN_DrvCopyBits;
typedef decltype(&DrvStretchBlt) PFN_DrvStretchBlt;
typedef decltype(&DrvTextOut) PFN_DrvTextOut;
typedef decltype(&DrvRealizeBrush) PFN_DrvRealizeBrush;
typedef decltype(&DrvGetGlyphMode) PFN_DrvGetGlyphMode;
typedef decltype(&DrvDestroyFont) PFN_DrvDestroyFont;
typedef decltype(&DrvEscape) PFN_DrvEscape;
typedef decltype(&DrvDrawEscape) PFN_DrvDrawEscape;

// --- Engine services -------------------------------------------------------

// Surfaces. A device surface has no bits: drawing on it reaches the driver
// through the hooks it associated. An engine bitmap owns its bits (or uses
// pvBits, which the caller keeps alive, with BMF_USERMEM); lWidth is the
// row stride in bytes (0: the format's width rounded up to 4 bytes), and
// BMF_TOPDOWN makes row 0 the top. EngAssociateSurface records the device
// and the hooks (HOOK_*) whose calls go to the driver. The handle of
// EngCreateBitmap is an HSURF as well.
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
BOOL EngDeleteSurface(HSURF hsurf);
// The SURFOBJ of a surface until EngUnlockSurface; null for an unknown one.
SURFOBJ* EngLockSurface(HSURF hsurf);
void EngUnlockSurface(SURFOBJ* pso);
// Fills a rectangle of an engine bitmap with a device colour; TRUE without
// effect on a device surface (it has no pixels).
BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// The engine's own drawing on engine bitmaps: what a driver falls back to
// and what the engine does for calls a driver did not hook.
BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL EngCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, POINTL* pptlSrc);
BOOL EngStretchBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode);
BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix);
BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions);
BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);

// Palettes: PAL_INDEXED with cColors entries (0x00BBGGRR), PAL_BITFIELDS
// with the three masks, PAL_RGB and PAL_BGR without entries.
HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen, FLONG flBlue);
BOOL EngDeletePalette(HPALETTE hpal);

// Paths.
void PATHOBJ_vEnumStart(PATHOBJ* ppo);
// One sub-path piece per call; FALSE when this was the last.
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx);
// Frees a path the engine handed out (CLIPOBJ_ppoGetPath).
void EngDeletePath(PATHOBJ* ppo);

// Clipping. cEnumStart answers the rectangle count when bAll and it is at
// most cLimit, else 0xFFFFFFFF; bEnum fills up to as many rectangles as
// cj holds and answers whether more follow.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv);
// The clip as a path of closed rectangles; free it with EngDeletePath.
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

// Brushes. pvGetRbrush realizes a brush on first use (calling the
// driver's DrvRealizeBrush); AllocRbrush gives the block the driver fills
// there, owned by the brush.
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

// Colour translation from a source's colours to device colours.
ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
ULONG* XLATEOBJ_piVector(XLATEOBJ* pxlo);
ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);

// Transforms.
ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

// Strings.
void STROBJ_vEnumStart(STROBJ* pstro);
// The next batch of glyphs with their positions; FALSE when it is the last.
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
DWORD STROBJ_dwGetCodePage(STROBJ* pstro);

// Fonts.
IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);
// The whole font file (a collection file for a face of one), read-only;
// null when the font has no TrueType file.
PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);

// The printer's data values (GetPrinterData).
DWORD EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, DWORD* pType, BYTE* pData, DWORD cbSize, DWORD* pcbNeeded);
// Appends bytes to the print job open on the printer handle the driver was
// enabled with (WritePrinter): the road of a driver that cannot write files.
BOOL EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, DWORD* pcWritten);

// Memory, errors, arithmetic.
PVOID EngAllocMem(ULONG fl, ULONG cj, ULONG tag);
void EngFreeMem(PVOID pv);
void EngSetLastError(ULONG iError);
ULONG EngGetLastError();
INT EngMulDiv(INT a, INT b, INT c);

// FLOATOBJ arithmetic (floats in user mode).
inline void FLOATOBJ_SetFloat(FLOATOBJ* pf, FLOATL f) { *pf = f; }
inline void FLOATOBJ_SetLong(FLOATOBJ* pf, LONG l) { *pf = static_cast<FLOAT>(l); }
inline LONG FLOATOBJ_GetLong(FLOATOBJ* pf) { return static_cast<LONG>(*pf); }
inline FLOATL FLOATOBJ_GetFloat(FLOATOBJ* pf) { return *pf; }
inline void FLOATOBJ_Add(FLOATOBJ* pf, FLOATOBJ* pf1) { *pf += *pf1; }
inline void FLOATOBJ_AddLong(FLOATOBJ* pf, LONG l) { *pf += static_cast<FLOAT>(l); }
inline void FLOATOBJ_Sub(FLOATOBJ* pf, FLOATOBJ* pf1) { *pf -= *pf1; }
inline void FLOATOBJ_Mul(FLOATOBJ* pf, FLOATOBJ* pf1) { *pf *= *pf1; }
inline void FLOATOBJ_MulFloat(FLOATOBJ* pf, FLOATL f) { *pf *= f; }
inline void FLOATOBJ_MulLong(FLOATOBJ* pf, LONG l) { *pf *= static_cast<FLOAT>(l); }
inline void FLOATOBJ_Div(FLOATOBJ* pf, FLOATOBJ* pf1) { *pf /= *pf1; }
inline void FLOATOBJ_DivLong(FLOATOBJ* pf, LONG l) { *pf /= static_cast<FLOAT>(l); }
inline BOOL FLOATOBJ_Equal(FLOATOBJ* pf, FLOATOBJ* pf1) { return *pf == *pf1; }
inline BOOL FLOATOBJ_LessThan(FLOATOBJ* pf, FLOATOBJ* pf1) { return *pf < *pf1; }
