// The device-mode records DEVMODEA and DEVMODEW, in their Windows layout
// (dmSpecVersion 0x0401): 156 and 220 bytes of public fields, which
// a driver follows with dmDriverExtra bytes of its own. They are stored in
// files, in the registry and in records that cross processes, so every size
// and the offsets that readers rely on are checked.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

// Builds the ANSI and the wide device-mode record from one macro body, so that the two widths
// cannot drift apart in field order. The flag values say which members of a record hold data, and
// the orientation, paper, source, colour and font constants are values to store in those members.
// Printer and display settings overlap in two unions, so a reader consults dmFields before it
// trusts a shared member. The plain DEVMODE name follows the UNICODE macro, and the checks at the
// end stop the build when a changed type or order moves a field.
#define CCHDEVICENAME 32
// Counts characters, not bytes: the form name takes 32 bytes in DEVMODEA and 64 in DEVMODEW, which
// puts dmLogPixels at 70 + 32 = 102 and 102 + 64 = 166.
#define CCHFORMNAME 32
#define DM_SPECVERSION 0x0401

// dmFields: which fields of the record are set.
#define DM_ORIENTATION 0x00000001
// Each flag is a single bit, so a record that sets orientation, paper size and copies carries 0x1
// | 0x2 | 0x100 = 0x103.
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_SCALE 0x00000010
// dmPosition lies over dmOrientation, dmPaperSize, dmPaperLength and dmPaperWidth, so this bit and
// those four describe the same eight bytes.
#define DM_POSITION 0x00000020
// dmNup and dmDisplayFlags are one DWORD; this bit or DM_DISPLAYFLAGS tells which meaning it has.
#define DM_NUP 0x00000040
#define DM_DISPLAYORIENTATION 0x00000080
#define DM_COPIES 0x00000100
#define DM_DEFAULTSOURCE 0x00000200
#define DM_PRINTQUALITY 0x00000400
#define DM_COLOR 0x00000800
#define DM_DUPLEX 0x00001000
#define DM_YRESOLUTION 0x00002000
#define DM_TTOPTION 0x00004000
#define DM_COLLATE 0x00008000
#define DM_FORMNAME 0x00010000
#define DM_LOGPIXELS 0x00020000
#define DM_BITSPERPEL 0x00040000
#define DM_PELSWIDTH 0x00080000
#define DM_PELSHEIGHT 0x00100000
#define DM_DISPLAYFLAGS 0x00200000
#define DM_DISPLAYFREQUENCY 0x00400000
#define DM_ICMMETHOD 0x00800000
#define DM_ICMINTENT 0x01000000
#define DM_MEDIATYPE 0x02000000
#define DM_DITHERTYPE 0x04000000
#define DM_PANNINGWIDTH 0x08000000
#define DM_PANNINGHEIGHT 0x10000000
#define DM_DISPLAYFIXEDOUTPUT 0x20000000

// dmOrientation.
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2

// dmPaperSize: the predefined paper ids; DMPAPER_USER and above are a
// driver's own.
#define DMPAPER_FIRST DMPAPER_LETTER
// DMPAPER_FIRST may name this macro before its definition, because the preprocessor expands it
// where it is used.
#define DMPAPER_LETTER 1
#define DMPAPER_LETTERSMALL 2
#define DMPAPER_TABLOID 3
#define DMPAPER_LEDGER 4
#define DMPAPER_LEGAL 5
#define DMPAPER_STATEMENT 6
#define DMPAPER_EXECUTIVE 7
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A4SMALL 10
#define DMPAPER_A5 11
#define DMPAPER_B4 12
#define DMPAPER_B5 13
#define DMPAPER_FOLIO 14
#define DMPAPER_QUARTO 15
#define DMPAPER_10X14 16
#define DMPAPER_11X17 17
#define DMPAPER_NOTE 18
#define DMPAPER_ENV_9 19
#define DMPAPER_ENV_10 20
#define DMPAPER_ENV_11 21
#define DMPAPER_ENV_12 22
#define DMPAPER_ENV_14 23
#define DMPAPER_CSHEET 24
#define DMPAPER_DSHEET 25
#define DMPAPER_ESHEET 26
#define DMPAPER_ENV_DL 27
#define DMPAPER_ENV_C5 28
#define DMPAPER_ENV_C3 29
#define DMPAPER_ENV_C4 30
#define DMPAPER_ENV_C6 31
#define DMPAPER_ENV_C65 32
#define DMPAPER_ENV_B4 33
#define DMPAPER_ENV_B5 34
#define DMPAPER_ENV_B6 35
#define DMPAPER_ENV_ITALY 36
#define DMPAPER_ENV_MONARCH 37
#define DMPAPER_ENV_PERSONAL 38
#define DMPAPER_FANFOLD_US 39
#define DMPAPER_FANFOLD_STD_GERMAN 40
#define DMPAPER_FANFOLD_LGL_GERMAN 41
#define DMPAPER_USER 256

// dmDefaultSource, dmColor and dmTTOption values the system writes.
#define DMBIN_UPPER 1
// Equal to DMBIN_UPPER, so a switch cannot have a case for both names.
#define DMBIN_ONLYONE 1
#define DMBIN_LOWER 2
#define DMBIN_MIDDLE 3
#define DMBIN_MANUAL 4
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
#define DMTT_BITMAP 1
#define DMTT_DOWNLOAD 2
#define DMTT_SUBDEV 3
#define DMTT_DOWNLOAD_OUTLINE 4

// The union below needs this to be exactly eight bytes. Where LONG were 64 bits wide, the display
// half would outgrow the printer half and push dmColor and all later fields along; the size check
// catches that.
struct POINTL {
  LONG x;
  LONG y;
};
// The 32-bit size and rectangle of printer forms and the graphics engine.
struct SIZEL {
  LONG cx;
  LONG cy;
};
struct RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// The printer fields and the display fields share their place.
#define VQX_DEVMODE_BODY(Char)      \
  Char dmDeviceName[CCHDEVICENAME]; \
  WORD dmSpecVersion;               \
  WORD dmDriverVersion;             \
  WORD dmSize;                      \
  WORD dmDriverExtra;               \
  DWORD dmFields;                   \
  union {                           \
    struct {                        \
      SHORT dmOrientation;          \
      SHORT dmPaperSize;            \
      SHORT dmPaperLength;          \
      SHORT dmPaperWidth;           \
      SHORT dmScale;                \
      SHORT dmCopies;               \
      SHORT dmDefaultSource;        \
      SHORT dmPrintQuality;         \
    };                              \
    struct {                        \
      POINTL dmPosition;            \
      DWORD dmDisplayOrientation;   \
      DWORD dmDisplayFixedOutput;   \
    };                              \
  };                                \
  SHORT dmColor;                    \
  SHORT dmDuplex;                   \
  SHORT dmYResolution;              \
  SHORT dmTTOption;                 \
  SHORT dmCollate;                  \
  Char dmFormName[CCHFORMNAME];     \
  WORD dmLogPixels;                 \
  DWORD dmBitsPerPel;               \
  DWORD dmPelsWidth;                \
  DWORD dmPelsHeight;               \
  union {                           \
    DWORD dmDisplayFlags;           \
    DWORD dmNup;                    \
  };                                \
  DWORD dmDisplayFrequency;         \
  DWORD dmICMMethod;                \
  DWORD dmICMIntent;                \
  DWORD dmMediaType;                \
  DWORD dmDitherType;               \
  DWORD dmReserved1;                \
  DWORD dmReserved2;                \
  DWORD dmPanningWidth;             \
  DWORD dmPanningHeight;

struct DEVMODEA {
  VQX_DEVMODE_BODY(BYTE)
};
// The two names grow by 32 bytes each, hence 156 + 64 = 220. Fields between the names sit 32 bytes
// later than in DEVMODEA and those after dmFormName 64 bytes later, so a pointer to one width must
// not be read as the other.
struct DEVMODEW {
  VQX_DEVMODE_BODY(WCHAR)
};
#undef VQX_DEVMODE_BODY

typedef DEVMODEA* LPDEVMODEA;
typedef DEVMODEW* LPDEVMODEW;
#ifdef UNICODE
// Sources built with and without UNICODE see different types under this name; an interface between
// them has to spell out the A or W record.
typedef DEVMODEW DEVMODE;
#else
typedef DEVMODEA DEVMODE;
#endif
typedef DEVMODE* LPDEVMODE;

// Every offset is checked, in both widths: records of either width cross
// processes and land in files, and readers find fields by these offsets.
#define VQX_DEVMODE_OFFSET(field, a, w) \
  static_assert(offsetof(DEVMODEA, field) == (a) && offsetof(DEVMODEW, field) == (w), "DEVMODE layout: " #field)
static_assert(sizeof(POINTL) == 8, "POINTL layout");
// The last field ends at 152 + 4 = 156 and 216 + 4 = 220, so there is no tail padding between
// dmPanningHeight and a driver's own bytes.
static_assert(sizeof(DEVMODEA) == 156 && sizeof(DEVMODEW) == 220, "DEVMODE sizes");
VQX_DEVMODE_OFFSET(dmDeviceName, 0, 0);
VQX_DEVMODE_OFFSET(dmSpecVersion, 32, 64);
VQX_DEVMODE_OFFSET(dmDriverVersion, 34, 66);
VQX_DEVMODE_OFFSET(dmSize, 36, 68);
VQX_DEVMODE_OFFSET(dmDriverExtra, 38, 70);
VQX_DEVMODE_OFFSET(dmFields, 40, 72);
VQX_DEVMODE_OFFSET(dmOrientation, 44, 76);
VQX_DEVMODE_OFFSET(dmPaperSize, 46, 78);
VQX_DEVMODE_OFFSET(dmPaperLength, 48, 80);
VQX_DEVMODE_OFFSET(dmPaperWidth, 50, 82);
VQX_DEVMODE_OFFSET(dmScale, 52, 84);
VQX_DEVMODE_OFFSET(dmCopies, 54, 86);
VQX_DEVMODE_OFFSET(dmDefaultSource, 56, 88);
VQX_DEVMODE_OFFSET(dmPrintQuality, 58, 90);
// The display half starts where dmOrientation does. Both halves are 16 bytes, eight SHORTs against
// a POINTL and two DWORDs, so dmColor follows at 44 + 16 = 60.
VQX_DEVMODE_OFFSET(dmPosition, 44, 76);
VQX_DEVMODE_OFFSET(dmDisplayOrientation, 52, 84);
VQX_DEVMODE_OFFSET(dmDisplayFixedOutput, 56, 88);
VQX_DEVMODE_OFFSET(dmColor, 60, 92);
VQX_DEVMODE_OFFSET(dmDuplex, 62, 94);
VQX_DEVMODE_OFFSET(dmYResolution, 64, 96);
VQX_DEVMODE_OFFSET(dmTTOption, 66, 98);
VQX_DEVMODE_OFFSET(dmCollate, 68, 100);
VQX_DEVMODE_OFFSET(dmFormName, 70, 102);
VQX_DEVMODE_OFFSET(dmLogPixels, 102, 166);
VQX_DEVMODE_OFFSET(dmBitsPerPel, 104, 168);
VQX_DEVMODE_OFFSET(dmPelsWidth, 108, 172);
VQX_DEVMODE_OFFSET(dmPelsHeight, 112, 176);
VQX_DEVMODE_OFFSET(dmDisplayFlags, 116, 180);
VQX_DEVMODE_OFFSET(dmNup, 116, 180);
VQX_DEVMODE_OFFSET(dmDisplayFrequency, 120, 184);
VQX_DEVMODE_OFFSET(dmICMMethod, 124, 188);
VQX_DEVMODE_OFFSET(dmICMIntent, 128, 192);
VQX_DEVMODE_OFFSET(dmMediaType, 132, 196);
VQX_DEVMODE_OFFSET(dmDitherType, 136, 200);
VQX_DEVMODE_OFFSET(dmReserved1, 140, 204);
VQX_DEVMODE_OFFSET(dmReserved2, 144, 208);
VQX_DEVMODE_OFFSET(dmPanningWidth, 148, 212);
VQX_DEVMODE_OFFSET(dmPanningHeight, 152, 216);
#undef VQX_DEVMODE_OFFSET
