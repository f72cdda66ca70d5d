// The page of an XDM: paper size, paper rectangle, printable rectangle and
// margins, in dots and in millimetres.
//
// The paper. dmPaperSize below 256 is a standard form (CStdPaperForms); an
// id outside the table (0, negative, 56 to 255: an application's DEVMODE or
// a spool file may carry any) is taken as the default form, and as Letter
// when the default id is itself outside the table. From 256 on it is a
// custom paper whose dmPaperWidth and dmPaperLength hold its size in dots at
// the XDM's Resolution (read as unsigned 16-bit numbers, dots are never
// negative); a custom paper without a size (either field 0) is taken as the
// default form as well. A Resolution of 0 counts as the default resolution
// when stored dots are converted.
//
// Orientation: with dmOrientation 1 (portrait) the smaller side is the
// width, with 2 (landscape) the height; any other value keeps the paper as
// it is. Margins are never swapped.
//
// Nothing fails; re-entrant; no state.
#pragma once

#include "platform/base/types.h"
#include "support/system/paper/Xdm.h"

// The paper size at `resolution` dots per inch. `dots` (may be null): the
// size in dots; `millimetres` (may be null): in whole millimetres. For a
// standard form millimetres = micrometres / 1000 and dots =
// MulDiv(micrometres, resolution, 25400); for a custom paper the stored dots
// are scaled from Resolution to `resolution` and millimetres =
// MulDiv(stored dots, 254, Resolution * 10).
void GetXdmPaperSizeAtRes(const XDM& xdm, int resolution, SIZE* dots, SIZE* millimetres);
// GetXdmPaperSizeAtRes at the XDM's Resolution.
void GetXdmPaperSize(const XDM& xdm, SIZE* dots, SIZE* millimetres);
// {0, 0, width, height} in dots at Resolution.
void GetXdmPaperRect(const XDM& xdm, RECT* rect);
// {left margin, top margin, width - right margin, height - bottom margin}
// in dots at Resolution.
void GetXdmPrintableRect(const XDM& xdm, RECT* rect);

// A margin in whole millimetres: MulDiv(margin, 254, 10000).
int GetXdmMarginLeftMm(const XDM& xdm);
int GetXdmMarginTopMm(const XDM& xdm);
int GetXdmMarginRightMm(const XDM& xdm);
int GetXdmMarginBottomMm(const XDM& xdm);
// A margin in dots: MulDiv(margin, Resolution, 1000).
int GetXdmMarginLeftDots(const XDM& xdm);
int GetXdmMarginTopDots(const XDM& xdm);
int GetXdmMarginRightDots(const XDM& xdm);
int GetXdmMarginBottomDots(const XDM& xdm);
