// What the driver tells the engine about its device: the GDIINFO and
// DEVINFO answers of DrvEnablePDEV, computed from the job DEVMODE.
//
// Geometry: R is the private Resolution; margins are thousandths of an
// inch, in millimetres MulDiv(margin, 254, 10000) and in dots
// MulDiv(margin, R, 1000); the paper comes from GetXdmPaperSize. The
// printable area is the paper less the margins.
#pragma once

#include "platform/ddi/winddi.h"
#include "support/system/paper/Xdm.h"

// The driver's DEVINFO graphics capabilities: Béziers, geometric wide
// lines, alternate and winding fill, halftone, colour dither, opaque
// rectangles, no journalling, opaque arbitrary brushes, dither on realise.
constexpr FLONG kDriverGraphicsCaps = 0x0020A13F;
constexpr ULONG kDriverTextCaps = 0x1DFF;
constexpr ULONG kGdiInfoVersion = 0x5040;
// GDIINFO's version where the driver sends its output into the print job.
constexpr ULONG kKernelGdiInfoVersion = 0x4040;

// Fills every field of the device's GDIINFO (all others 0).
void BuildGdiInfo(const XDM& xdm, GDIINFO* out);
// Fills the device's DEVINFO but its palette (all others 0): the three
// fonts are the private DefaultFont (or "Courier New" when it is empty),
// 12 points high at R.
void BuildDevInfo(const XDM& xdm, DEVINFO* out);
