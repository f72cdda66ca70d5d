// PdfGraphicsState: one record of the PDF writer's graphics state, used as
// the state the next operator wants and as the state the content stream is
// in (and saved by "q").
//
// A plain copyable record; lengths are in points, colours are COLORREFs.
#pragma once

#include "platform/base/types.h"

struct PdfGraphicsState {
  // Non-zero: a clip is in force in this level.
  int Clip;
  // Non-zero: a text object is open.
  int InText;
  // Text fields: position (in the written state where the last TD left it,
  // 0 after BT or Tm), font and sub-font numbers (-1 none), size in points,
  // escapement in tenths of a degree with its sine and cosine, the font's
  // scales, character spacing, simulated italic and render mode.
  double TextX;
  double TextY;
  int FontIndex;
  int SubFont;
  double FontSize;
  double TextAngle;
  double TextSin;
  double TextCos;
  double HScale;
  double VScale;
  double CharSpacing;
  int Slant;
  int RenderMode;
  // "RG"; the brush colour of paths; the colour of text; the "rg" colour,
  // which is the brush colour for paths and the text colour for text.
  COLORREF StrokeColor;
  COLORREF BrushColor;
  COLORREF TextColor;
  COLORREF FillColor;
  double DashOn;
  double DashOff;
  double DashPhase;
  double LineWidth;
  int LineCap;
  int LineJoin;
  double MiterLimit;

  // The state of a new page: no clip, no text, black, width 1, miter 10,
  // font -1, scales and cosine 1.
  void Reset();
  // True when the text needs no text matrix of its own: no escapement, a
  // horizontal scale within 1e-6 of 1 and no simulated italic.
  bool IsPlainText() const;
};
