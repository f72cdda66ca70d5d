// Tool tips: the "tooltips_class32" control and the records by which a
// window names its tools and gives their texts.
//
// No screen, so no tip is ever shown: the control keeps the state its
// messages set (the maximum tip width, by which a tip of several lines is
// broken at its line breaks), and tests drive a window's tool hit test and
// TTN_NEEDTEXT notifications themselves.
#pragma once

#include "platform/base/types.h"
#include "platform/user/window.h"

#define TOOLTIPS_CLASSA "tooltips_class32"
#define TOOLTIPS_CLASSW u"tooltips_class32"

#define TTS_ALWAYSTIP 0x01

#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_SUBCLASS 0x0010

#define TTM_ACTIVATE (WM_USER + 1)         // wParam: show tips (TRUE) or not
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)  // lParam: pixels, -1 for none; the old width
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)

#define TTN_FIRST (0U - 520U)
#define TTN_NEEDTEXTA (TTN_FIRST - 0)
#define TTN_NEEDTEXTW (TTN_FIRST - 10)
#ifdef UNICODE
#define TTN_NEEDTEXT TTN_NEEDTEXTW
#else
#define TTN_NEEDTEXT TTN_NEEDTEXTA
#endif

#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(static_cast<LONG_PTR>(-1)))
#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1)))
#ifdef UNICODE
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKW
#else
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA
#endif

struct TOOLINFOA {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;     // the window that holds the tool
  UINT_PTR uId;  // the tool's id; with TTF_IDISHWND the tool's window
  RECT rect;
  HINSTANCE hinst;
  LPSTR lpszText;  // or LPSTR_TEXTCALLBACK: asked for with TTN_NEEDTEXT
  LPARAM lParam;
};
struct TOOLINFOW {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPWSTR lpszText;
  LPARAM lParam;
};

// TTN_NEEDTEXT: hdr.idFrom is the tool's id (its window with TTF_IDISHWND
// in uFlags), hdr.hwndFrom the tip control. The receiver points lpszText at
// its text, or copies it into szText, or names a string of hinst by
// lpszText as an integer resource.
struct NMTTDISPINFOA {
  NMHDR hdr;
  LPSTR lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
struct NMTTDISPINFOW {
  NMHDR hdr;
  LPWSTR lpszText;
  WCHAR szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
typedef NMTTDISPINFOA TOOLTIPTEXTA;
typedef NMTTDISPINFOW TOOLTIPTEXTW;

#ifdef UNICODE
typedef TOOLINFOW TOOLINFO;
typedef TOOLTIPTEXTW TOOLTIPTEXT;
#else
typedef TOOLINFOA TOOLINFO;
typedef TOOLTIPTEXTA TOOLTIPTEXT;
#endif

namespace platform {
// Whether the tool-tip control shows its tips (TTM_ACTIVATE; a new one
// does). False for a window that does not exist.
bool ToolTipIsActive(HWND toolTip);
}  // namespace platform
