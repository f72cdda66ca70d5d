// The device-mode records DEVMODEA and DEVMODEW, in their Windows layout
// (dmSpecVersion 0x0401): 156 and 220 bytes of public fields, which
// a driver follows with dmDriverExtra bytes of its own. They are stored in
// files, in the registry and in records that cross processes, so every size
// and the offsets that readers rely on are checked.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

#define CCHDEVICENAME 32
#define CCHFORMNAME 32
#define DM_SPECVERSION 0x0401

struct POINTL {
  LONG x;
  LONG y;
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
struct DEVMODEW {
  VQX_DEVMODE_BODY(WCHAR)
};
#undef VQX_DEVMODE_BODY

typedef DEVMODEA* LPDEVMODEA;
typedef DEVMODEW* LPDEVMODEW;
#ifdef UNICODE
typedef DEVMODEW DEVMODE;
#else
typedef DEVMODEA DEVMODE;
#endif
typedef DEVMODE* LPDEVMODE;

static_assert(sizeof(POINTL) == 8, "POINTL layout");
static_assert(sizeof(DEVMODEA) == 156 && sizeof(DEVMODEW) == 220, "DEVMODE sizes");
static_assert(offsetof(DEVMODEA, dmSize) == 36 && offsetof(DEVMODEW, dmSize) == 68, "DEVMODE layout");
static_assert(offsetof(DEVMODEA, dmDriverExtra) == 38 && offsetof(DEVMODEW, dmDriverExtra) == 70, "DEVMODE layout");
static_assert(offsetof(DEVMODEA, dmFields) == 40 && offsetof(DEVMODEW, dmFields) == 72, "DEVMODE layout");
static_assert(offsetof(DEVMODEA, dmColor) == 60 && offsetof(DEVMODEW, dmColor) == 92, "DEVMODE layout");
static_assert(offsetof(DEVMODEA, dmFormName) == 70 && offsetof(DEVMODEW, dmFormName) == 102, "DEVMODE layout");
static_assert(offsetof(DEVMODEA, dmLogPixels) == 102 && offsetof(DEVMODEW, dmLogPixels) == 166, "DEVMODE layout");
static_assert(offsetof(DEVMODEA, dmBitsPerPel) == 104 && offsetof(DEVMODEW, dmBitsPerPel) == 168, "DEVMODE layout");
static_assert(offsetof(DEVMODEA, dmICMMethod) == 124 && offsetof(DEVMODEW, dmICMMethod) == 188, "DEVMODE layout");
