// CPdfFile, graphics state: the wanted and written state, their
// synchronisation, save and restore, clipping, text objects and the page
// colour class.
#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/PdfColor.h"
#include "pdf/writer/PdfImagePixels.h"
#include "support/base/text/NumberText.h"

// Keeps two copies of the graphics state: wanted_, what the caller asked for, and written_, what
// the content stream has in force. The setters record a value and, when told to write, put out an
// operator only where the copies differ, updating written_ once the output has taken it.
// SyncGraphicsState does this for the whole state before painting or text. SaveState and
// RestoreState move written_ on and off a stack in step with q and Q, and clipping builds on that
// pair.
int CPdfFile::SetLineCap(int cap, bool write) {
  wanted_.LineCap = cap;
  if (!write || written_.LineCap == cap) return 1;
  if (!output_.Printf("%d J ", cap)) return 0;
  written_.LineCap = cap;
  return 1;
}

int CPdfFile::SetLineJoin(int join, bool write) {
  wanted_.LineJoin = join;
  if (!write || written_.LineJoin == join) return 1;
  if (!output_.Printf("%d j ", join)) return 0;
  written_.LineJoin = join;
  return 1;
}

int CPdfFile::SetMiterLimit(double limit, bool write) {
  wanted_.MiterLimit = limit;
  if (!write || written_.MiterLimit == limit) return 1;
  if (!WriteNumbers({limit}, "M ")) return 0;
  written_.MiterLimit = limit;
  return 1;
}

// Only recorded here; the operator goes out with the next SyncGraphicsState.
void CPdfFile::SetLineWidth(int width) { wanted_.LineWidth = DeviceToPoints(width); }

int CPdfFile::SetLineWidthPt(double width, bool write) {
  wanted_.LineWidth = width;
  if (!write || written_.LineWidth == width) return 1;
  if (!WriteNumbers({width}, "w ")) return 0;
  written_.LineWidth = width;
  return 1;
}

void CPdfFile::SetDash(int on, int off, int phase) {
  // Without writing, setting the dash cannot fail.
  (void)SetDashPt(DeviceToPoints(on), DeviceToPoints(off), DeviceToPoints(phase), false);
}

int CPdfFile::SetDashPt(double on, double off, double phase, bool write) {
  // Without a gap the line is solid, so dash and phase are cleared too. Dashes of 3, 0, 1 and 5,
  // 0, 0 then compare equal, and "[] 0 d" is not repeated.
  if (off == 0) on = phase = 0;
  wanted_.DashOn = on;
  wanted_.DashOff = off;
  wanted_.DashPhase = phase;
  if (!write || (written_.DashOn == on && written_.DashOff == off && written_.DashPhase == phase)) return 1;
  char a[kPdfNumberTextSize], b[kPdfNumberTextSize], c[kPdfNumberTextSize];
  FormatPdfNumber(on, a, kPdfNumberTextSize);
  FormatPdfNumber(off, b, kPdfNumberTextSize);
  FormatPdfNumber(phase, c, kPdfNumberTextSize);
  // An equal dash and gap need one array entry, which PDF uses for both: 3, 3, 0 gives "[3] 0 d".
  bool ok;
  if (off == 0)
    ok = output_.WriteString("[] 0 d ");
  else if (on == off)
    ok = output_.Printf("[%s] %s d ", a, c);
  else
    ok = output_.Printf("[%s %s] %s d ", a, b, c);
  if (!ok) return 0;
  written_.DashOn = on;
  written_.DashOff = off;
  written_.DashPhase = phase;
  return 1;
}

int CPdfFile::SetStrokeColor(COLORREF color, bool write) {
  wanted_.StrokeColor = color;
  if (!write || written_.StrokeColor == color) return 1;
  char text[kPdfColorTextSize];
  if (!output_.WriteString(FormatPdfColor(color, text)) || !output_.WriteString(" RG ")) return 0;
  // Reached only when the colour is really written, so one that is merely wanted does not count
  // towards the page's colour class.
  ClassifyColor(color);
  written_.StrokeColor = color;
  return 1;
}

int CPdfFile::SetFillColor(COLORREF color, bool write) {
  wanted_.FillColor = color;
  if (!write || written_.FillColor == color) return 1;
  char text[kPdfColorTextSize];
  if (!output_.WriteString(FormatPdfColor(color, text)) || !output_.WriteString(" rg ")) return 0;
  ClassifyColor(color);
  written_.FillColor = color;
  return 1;
}

int CPdfFile::SyncGraphicsState(bool text) {
  // PDF has one fill colour for shapes and text alike, so it is chosen anew at each call; a colour
  // recorded earlier by SetFillColor is replaced.
  wanted_.FillColor = text ? wanted_.TextColor : wanted_.BrushColor;
  // Graphics operators never stand inside a text object.
  if (!text) wanted_.InText = 0;
  // Taken before BeginText changes written_.InText. It tells SetFontEx that the text object is
  // fresh and need not be closed and reopened for a new matrix.
  const bool opening = written_.InText != wanted_.InText && wanted_.InText;
  if (written_.InText != wanted_.InText && !(wanted_.InText ? BeginText(true) : EndText(true))) return 0;
  if (text && wanted_.FontIndex >= 0) {
    const double scales[2] = {wanted_.HScale, wanted_.VScale};
    if (!SetFontEx(wanted_.FontIndex, wanted_.SubFont, wanted_.FontSize, wanted_.TextAngle, scales, opening, true))
      return 0;
  }
  // The chain stops at the first failure; written_ still matches what went out, so a later call
  // resumes there.
  return SetLineCap(wanted_.LineCap, true) && SetLineJoin(wanted_.LineJoin, true) &&
         SetMiterLimit(wanted_.MiterLimit, true) && SetStrokeColor(wanted_.StrokeColor, true) &&
         SetFillColor(wanted_.FillColor, true) && SetLineWidthPt(wanted_.LineWidth, true) &&
         SetDashPt(wanted_.DashOn, wanted_.DashOff, wanted_.DashPhase, true);
}

int CPdfFile::BeginText(bool write) {
  wanted_.InText = 1;
  if (!write || written_.InText) return 1;
  if (!output_.WriteString("BT\n")) return 0;
  written_.InText = 1;
  // BT puts the text position back at the origin, and SetTextPos writes offsets from these values.
  written_.TextX = 0;
  written_.TextY = 0;
  procSet_ |= kProcSetText;
  return 1;
}

int CPdfFile::EndText(bool write) {
  wanted_.InText = 0;
  if (!write || !written_.InText) return 1;
  if (!output_.WriteString("ET\n")) return 0;
  written_.InText = 0;
  return 1;
}

int CPdfFile::SaveState() {
  if (saveDepth_ >= kMaxSaveDepth) return 0;
  // q may not stand inside a text object, so an open one is closed. EndText also clears the wish
  // for text, which is put back so that the next text sync reopens it.
  const int inText = wanted_.InText;
  if (written_.InText && !EndText(true)) return 0;
  wanted_.InText = inText;
  if (!output_.WriteString("q ")) return 0;
  saveStack_[saveDepth_++] = written_;
  return 1;
}

int CPdfFile::RestoreState() {
  if (saveDepth_ <= 0) return 0;
  const int inText = wanted_.InText;
  if (written_.InText && !EndText(true)) return 0;
  wanted_.InText = inText;
  if (!output_.WriteString("Q ")) return 0;
  // Q brings back the state of the matching q, clip included. wanted_ stays as it is, so the next
  // sync writes again whatever now differs.
  written_ = saveStack_[--saveDepth_];
  return 1;
}

int CPdfFile::ClipToRects(const RECT* rects, int count, int fillMode) {
  if (nesting_ < 2) return 1;
  if (!rects) count = 0;
  wanted_.Clip = count > 0;
  if (!wanted_.Clip && !written_.Clip) return 1;
  // A PDF clip can only shrink. The old one is dropped by restoring the state from before it,
  // which is then saved again for the next change.
  if (saveDepth_ > 0 && !RestoreState()) return 0;
  if (!SaveState()) return 0;
  if (count == 0) return 1;
  const int inText = wanted_.InText;
  wanted_.InText = 0;
  if (count == 1) {
    if (!WriteRectanglePath(rects[0], "re ")) return 0;
  } else {
    for (int n = 0; n < count; ++n) {
      double b[4];
      DeviceRectToPdf(rects[n], b);
      if (!WriteNumbers({b[0], b[1]}, "m ") || !WriteNumbers({b[2], b[1]}, "l ") || !WriteNumbers({b[2], b[3]}, "l ") ||
          !WriteNumbers({b[0], b[3]}, "l "))
        return 0;
    }
  }
  // Mode 1 clips by the even-odd rule, which leaves out the area where two rectangles overlap. n
  // ends the path without painting it.
  if (!output_.WriteString(fillMode == 1 ? "h W* n\n" : "h W n\n")) return 0;
  written_.Clip = 1;
  wanted_.InText = inText;
  return 1;
}

int CPdfFile::BeginClipPath() {
  if (nesting_ < 2) return 1;
  wanted_.Clip = 1;
  if (saveDepth_ > 0 && !RestoreState()) return 0;
  // Saved before the caller builds its path, since q may not stand between a path and its clipping
  // operator.
  if (!SaveState()) return 0;
  clipPathPending_ = true;
  return 1;
}

int CPdfFile::ClipToCurrentPath(int fillMode) {
  if (nesting_ < 2) return 1;
  if (!clipPathPending_) return 0;
  clipPathPending_ = false;
  if (!output_.WriteString(fillMode == 1 ? "h W* n\n" : "h W n\n")) return 0;
  written_.Clip = 1;
  return 1;
}

void CPdfFile::ClassifyRgb(BYTE red, BYTE green, BYTE blue) {
  colorClass_ = RaiseColourClass(colorClass_, red, green, blue);
}

void CPdfFile::ClassifyColor(COLORREF color) { ClassifyRgb(GetRValue(color), GetGValue(color), GetBValue(color)); }
