// System parameters and colours of the machine's display.
//
// The display is the machine profile's screen (size and dpi), with a task
// bar of kTaskBarHeight pixels along its bottom edge, so that the work area
// is smaller than the screen; while windows are shown on a desktop, it is
// the desktop's screen and work area. The system colours are the classic scheme's.
// Fonts of the non-client metrics are 8-point "Tahoma" at the screen's dpi.
// Thread-safe; no state of its own.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/logfont.h"

#define SPI_GETNONCLIENTMETRICS 0x0029
#define SPI_GETWORKAREA 0x0030
#define SPI_SETFOREGROUNDLOCKTIMEOUT 0x2001
#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDCHANGE 0x0002

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#ifndef COLOR_WINDOW
#define COLOR_WINDOW 5
#endif
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#ifndef COLOR_WINDOWTEXT
#define COLOR_WINDOWTEXT 8
#endif
#define COLOR_CAPTIONTEXT 9
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#ifndef COLOR_BTNFACE
#define COLOR_BTNFACE 15
#endif
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#ifndef COLOR_BTNTEXT
#define COLOR_BTNTEXT 18
#endif
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT

struct NONCLIENTMETRICSA {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTA lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTA lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTA lfMenuFont;
  LOGFONTA lfStatusFont;
  LOGFONTA lfMessageFont;
};
struct NONCLIENTMETRICSW {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTW lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTW lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTW lfMenuFont;
  LOGFONTW lfStatusFont;
  LOGFONTW lfMessageFont;
};
static_assert(sizeof(NONCLIENTMETRICSA) == 340 && sizeof(NONCLIENTMETRICSW) == 500, "Windows layouts");
#ifdef UNICODE
typedef NONCLIENTMETRICSW NONCLIENTMETRICS;
#else
typedef NONCLIENTMETRICSA NONCLIENTMETRICS;
#endif

namespace platform {
constexpr int kTaskBarHeight = 30;
}  // namespace platform

// SPI_GETWORKAREA (a RECT), SPI_GETNONCLIENTMETRICS (a record whose cbSize
// is its size; else ERROR_INVALID_PARAMETER) and
// SPI_SETFOREGROUNDLOCKTIMEOUT (accepted, nothing to set). Others fail with
// ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoA(UINT action, UINT param, void* data, UINT winIni);
BOOL SystemParametersInfoW(UINT action, UINT param, void* data, UINT winIni);
#ifdef UNICODE
inline BOOL SystemParametersInfo(UINT a, UINT p, void* d, UINT w) { return SystemParametersInfoW(a, p, d, w); }
#else
inline BOOL SystemParametersInfo(UINT a, UINT p, void* d, UINT w) { return SystemParametersInfoA(a, p, d, w); }
#endif

// The colour of a COLOR_ index (black for an unknown one), and a stock
// brush of it that must not be deleted (null for an unknown index).
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
