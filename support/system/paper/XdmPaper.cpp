// The page of an XDM in dots and millimetres.
#include "support/system/paper/XdmPaper.h"

#include <utility>

#include "platform/base/muldiv.h"
#include "support/base/text/LengthText.h"
#include "support/system/paper/CStdPaperForms.h"
#include "support/system/paper/Resolutions.h"

namespace {

// The standard form of a paper id; an id from outside may be anything, and
// GetAt refuses a position outside the table.
const PaperForm& StdFormOrDefault(int id) {
  // Ids count from 1 and positions from 0, so id 1 asks for position 0, and id 0 asks for -1.
  const PaperForm* form = StdPaperForms.GetAt(id - 1);
  if (!form) form = StdPaperForms.GetDefaultForm();
  return form ? *form : kStdPaperFormTable[DMPAPER_LETTER - 1];
}

struct PaperSize {
  int width;
  int height;
};

void Orient(int orientation, PaperSize& size) {
  // Sides are swapped only when they contradict the orientation, so a second call changes nothing.
  // Portrait turns 3300 x 2550 into 2550 x 3300; landscape leaves 3300 x 2550 alone, and a square
  // never changes.
  if ((orientation == DMORIENT_PORTRAIT && size.height < size.width) ||
      (orientation == DMORIENT_LANDSCAPE && size.width < size.height)) {
    std::swap(size.width, size.height);
  }
}

void SetOut(SIZE* out, const PaperSize& size) {
  if (!out) return;
  out->cx = size.width;
  out->cy = size.height;
}

// Margins are thousandths of an inch: 250 at 600 dots per inch gives 250 * 600 / 1000 = 150 dots.
int MarginDots(const XDM& xdm, SHORT margin) { return MulDiv(margin, xdm.priv.Resolution, 1000); }
// The factor is 25.4 / 1000 in whole numbers; MulDiv rounds to the nearest, so a margin of 250
// (6.35 mm) gives 6.
int MarginMm(SHORT margin) { return MulDiv(margin, 254, 10000); }

}  // namespace

void GetXdmPaperSizeAtRes(const XDM& xdm, int resolution, SIZE* dots, SIZE* millimetres) {
  const int id = xdm.dm.dmPaperSize;
  // The field is a signed short. Going through WORD keeps large papers positive: 40000 dots are
  // stored as -25536 and read back as 40000.
  const int storedWidth = static_cast<WORD>(xdm.dm.dmPaperWidth);
  const int storedHeight = static_cast<WORD>(xdm.dm.dmPaperLength);
  PaperSize inDots;
  PaperSize inMm;
  if (id >= DMPAPER_USER && storedWidth > 0 && storedHeight > 0) {
    // This value is a divisor below, and MulDiv returns -1 for a divisor of 0, hence the
    // replacement of a zero Resolution.
    const int stored = xdm.priv.Resolution != 0 ? xdm.priv.Resolution : GetDefaultResolution();
    // The dots were stored at the record's resolution; asked at another,
    // they are scaled rather than passed on as if they were at that one.
    inDots = resolution == stored
                 ? PaperSize{storedWidth, storedHeight}
                 : PaperSize{MulDiv(storedWidth, resolution, stored), MulDiv(storedHeight, resolution, stored)};
    // Millimetres come from the stored dots and not from inDots, so the requested resolution does
    // not affect them: 4960 dots stored at 600 give 4960 * 254 / 6000, rounded to 210.
    inMm = {MulDiv(storedWidth, 254, stored * 10), MulDiv(storedHeight, 254, stored * 10)};
  } else {
    const PaperForm& form = StdFormOrDefault(id);
    inDots = {MulDiv(form.width, resolution, kMicrometresPerInch),
              MulDiv(form.height, resolution, kMicrometresPerInch)};
    // Plain division cuts where MulDiv rounds: a form 215900 micrometres wide gives 215 mm, not
    // 216.
    inMm = {form.width / kMicrometresPerMillimetre, form.height / kMicrometresPerMillimetre};
  }
  // Both pairs are turned by the same rule, after conversion, so that dots and millimetres
  // describe the same orientation.
  Orient(xdm.dm.dmOrientation, inDots);
  Orient(xdm.dm.dmOrientation, inMm);
  SetOut(dots, inDots);
  SetOut(millimetres, inMm);
}

void GetXdmPaperSize(const XDM& xdm, SIZE* dots, SIZE* millimetres) {
  GetXdmPaperSizeAtRes(xdm, xdm.priv.Resolution, dots, millimetres);
}

void GetXdmPaperRect(const XDM& xdm, RECT* rect) {
  SIZE dots;
  GetXdmPaperSize(xdm, &dots, nullptr);
  *rect = {0, 0, dots.cx, dots.cy};
}

void GetXdmPrintableRect(const XDM& xdm, RECT* rect) {
  SIZE dots;
  // The right and bottom margins are taken off the already oriented size. A page 4961 dots wide
  // with side margins of 250 at 600 dots per inch runs from 150 to 4811.
  GetXdmPaperSize(xdm, &dots, nullptr);
  *rect = {GetXdmMarginLeftDots(xdm), GetXdmMarginTopDots(xdm), dots.cx - GetXdmMarginRightDots(xdm),
           dots.cy - GetXdmMarginBottomDots(xdm)};
}

int GetXdmMarginLeftMm(const XDM& xdm) { return MarginMm(xdm.priv.MarginLeft); }
int GetXdmMarginTopMm(const XDM& xdm) { return MarginMm(xdm.priv.MarginTop); }
int GetXdmMarginRightMm(const XDM& xdm) { return MarginMm(xdm.priv.MarginRight); }
int GetXdmMarginBottomMm(const XDM& xdm) { return MarginMm(xdm.priv.MarginBottom); }
int GetXdmMarginLeftDots(const XDM& xdm) { return MarginDots(xdm, xdm.priv.MarginLeft); }
int GetXdmMarginTopDots(const XDM& xdm) { return MarginDots(xdm, xdm.priv.MarginTop); }
int GetXdmMarginRightDots(const XDM& xdm) { return MarginDots(xdm, xdm.priv.MarginRight); }
int GetXdmMarginBottomDots(const XDM& xdm) { return MarginDots(xdm, xdm.priv.MarginBottom); }
