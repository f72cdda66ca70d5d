// Painting windows: update regions, WM_PAINT, device contexts of windows,
// and pictures of windows as PNG files.
//
// Every top-level window has a 32-bit surface of its window size (made on
// first use, made again when the size changes). The DC that BeginPaint
// (client area) or GetWindowDC (whole window) hands out draws on the
// surface of the window's top-level window, offset and clipped to the
// window; children draw on their top-level window's surface likewise. What
// is painted stays on the surface, so a person can look at any window with
// platform::WriteWindowPng.
//
// The update region is kept as its bounding rectangle. InvalidateRect of a
// whole window (null rectangle) invalidates its children too. WM_PAINT is
// generated for a visible window with a pending update (message_queue.h
// gives the order); BeginPaint validates it. One thread per window.
#pragma once

#include "platform/base/types.h"

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// `rect` in client coordinates; null for the whole client area.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
// The bounding rectangle of the pending update; FALSE when none.
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// The pending update as a region (its bounding rectangle): SIMPLEREGION,
// NULLREGION (the region emptied) when none, ERROR (0) without the window
// or the region.
int GetUpdateRgn(HWND window, HRGN region, BOOL erase);
// ValidateRect of the region's bounding rectangle; null: the whole window.
BOOL ValidateRgn(HWND window, HRGN region);
// Sends WM_PAINT to the window, then to its children, where an update is
// pending and the window is visible.
BOOL UpdateWindow(HWND window);
// RDW_INVALIDATE/RDW_ERASE/RDW_VALIDATE act on `rect` (null: the whole
// window; regions are not taken); RDW_FRAME sends WM_NCPAINT (1);
// RDW_ALLCHILDREN takes the children along; RDW_UPDATENOW/RDW_ERASENOW
// update at once.
BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);

// A DC on the window's client area clipped to it, with WM_ERASEBKGND sent
// first when the update asked for erasing; null when the window does not
// exist. EndPaint releases it.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// A DC on the whole window (frame included), released with
// ReleaseWindowDC.
HDC GetWindowDC(HWND window);
int ReleaseWindowDC(HWND window, HDC hdc);

namespace platform {
// The DC that GetDC gives for a window: its client area, as BeginPaint's
// but without validating; null when the window does not exist.
HDC ClientDcOfWindow(HWND window);
// Paints the window and its visible children as they are now (frame, then
// background and content, through their procedures) and writes its
// picture as PNG to `hostPath`. The window need not be visible. FALSE with
// the error of the failed step.
BOOL WriteWindowPng(HWND window, const char* hostPath);
}  // namespace platform
