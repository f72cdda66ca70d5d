// The reset values and the plain-text test of the PDF graphics state.
#include "pdf/writer/PdfGraphicsState.h"

#include <cmath>

void PdfGraphicsState::Reset() {
  *this = PdfGraphicsState{};
  FontIndex = -1;
  SubFont = -1;
  TextCos = 1.0;
  HScale = 1.0;
  VScale = 1.0;
  LineWidth = 1.0;
  MiterLimit = 10.0;
}

bool PdfGraphicsState::IsPlainText() const { return TextAngle == 0.0 && std::fabs(HScale - 1.0) <= 1e-6 && Slant == 0; }
