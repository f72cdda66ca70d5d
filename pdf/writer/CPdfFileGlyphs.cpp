// CPdfFile, glyph runs: splitting a run of glyph ids into pieces that the
// font's own codes or its sub-fonts can show, writing each piece at its
// place, and the automatic links in the font's own pieces.
#include <cmath>
#include <new>
#include <vector>

#include "formats/ttf/CWinAnsiCodePage.h"
#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/CPdfFont.h"
#include "pdf/writer/FindUrl.h"
#include "pdf/writer/PdfGlyphRun.h"
#include "platform/base/codepage.h"

namespace {

constexpr double kVerticalAngle = 2700;
constexpr double kUprightAngle = 900;
constexpr double kAngleTolerance = 1e-6;

bool IsVerticalAngle(double angle) { return std::fabs(angle - kVerticalAngle) <= kAngleTolerance; }

// Whether a character is a double-byte character of the code page.
bool IsDoubleByte(WORD character, int codePage) {
  const WCHAR wide = character;
  char bytes[2] = {};
  const UINT page = static_cast<UINT>(codePage);
  if (WideCharToMultiByte(page, 0, &wide, 1, bytes, sizeof bytes, nullptr, nullptr) != 2) return false;
  return page == CP_ACP ? IsDBCSLeadByte(static_cast<BYTE>(bytes[0])) != 0
                        : IsDBCSLeadByteEx(page, static_cast<BYTE>(bytes[0])) != 0;
}

}  // namespace

int CPdfFile::ShowGlyphs(double x, double y, const WORD* glyphs, int count, const double* advances) {
  CPdfFont* font = GetCurrentFont();
  if (font == nullptr || glyphs == nullptr || advances == nullptr || count < 0) return 0;
  const PdfGraphicsState saved = wanted_;
  (void)BeginText(false);
  if (!SelectMeasuringFont(wanted_.FontIndex, nullptr)) return 0;
  std::vector<PdfGlyphRun> pieces;
  if (!SplitGlyphs(font, x, y, glyphs, count, advances, &pieces)) return 0;
  for (const PdfGlyphRun& piece : pieces) {
    wanted_.SubFont = piece.RunSubFont;
    const bool written =
        autoLinks_ && piece.RunSubFont < 0 ? WriteLinkedPiece(piece, saved.TextColor) : WritePiece(font, piece);
    if (!written) return 0;
  }
  wanted_.TextColor = saved.TextColor;
  wanted_.FillColor = saved.FillColor;
  wanted_.LineWidth = saved.LineWidth;
  wanted_.StrokeColor = saved.StrokeColor;
  wanted_.DashOn = saved.DashOn;
  wanted_.DashOff = saved.DashOff;
  wanted_.DashPhase = saved.DashPhase;
  return 1;
}

// The pieces, in order. A glyph goes through the font's own code when the
// font has a code for it that stands for the same character in WinAnsi (or
// the font is a symbol font), and when the font's cmap has no subtable
// shared by two encoding records (or the font cannot be embedded, where
// only its own codes show the right glyphs); otherwise through a sub-font.
int CPdfFile::SplitGlyphs(CPdfFont* font, double x, double y, const WORD* glyphs, int count, const double* advances,
                          std::vector<PdfGlyphRun>* pieces) {
  CCodePage& table = *font->CodePage;
  CPdfTtf& data = *font->Ttf;
  const int shared = font->IsEmbeddable() ? data.GetSharedCmapSubtables() : 0;
  // Without TrueType outlines no glyph has an outline to judge by.
  const WORD space = font->IsEmbeddable() ? data.GetSpaceGlyph() : 0;
  const bool symbol = measureDC_.textMetrics.tmCharSet == SYMBOL_CHARSET;
  const bool vertical = IsVerticalAngle(wanted_.TextAngle);
  const CCodePage& winAnsi = WinAnsiCodePage();
  // Glyph and shown glyph of position i: the vertical form at 2700, the
  // space for glyphs without an outline.
  auto prepare = [&](int i, WORD* g, WORD* d) {
    *g = glyphs[i];
    *d = vertical ? data.GetVerticalGlyph(*g) : *g;
    if (space != 0 && !font->HasOutline(*d)) *g = *d = space;
  };
  auto ownCode = [&](WORD g, int* code, WORD* character) {
    if (shared != 0 || !font->FindCode(g, code, character)) return false;
    return symbol || winAnsi.CodeToChar(*code) == table.CodeToChar(*code);
  };
  // Each piece starts where the one before ends, along the text's
  // baseline.
  const double cosine = wanted_.TextCos, sine = wanted_.TextSin;
  auto advance = [&](double width) {
    x += width * cosine;
    y += width * sine;
  };
  pieces->reserve(4);
  int i = 0;
  while (i < count) {
    // Most runs are all of one kind: a piece is given room for the rest
    // of the run with its first glyph.
    PdfGlyphRun own(x, y, wanted_.FontIndex, -1);
    for (WORD g, d; i < count; ++i) {
      int code = 0;
      WORD character = 0;
      prepare(i, &g, &d);
      if (!ownCode(g, &code, &character)) break;
      if (own.RunCount == 0) own.Reserve(static_cast<size_t>(count - i));
      own.Append(static_cast<BYTE>(code), character, advances[i]);
      font->UsedCodes[code - kCodePageFirstCode] = 1;
    }
    if (own.RunCount > 0) {
      advance(own.Width());
      pieces->push_back(std::move(own));
    }
    if (i >= count) break;
    PdfGlyphRun synth(x, y, wanted_.FontIndex, -1);
    for (WORD g, d; i < count; ++i) {
      int code = 0, subFont = -1;
      WORD character = 0;
      BYTE synthCode = 0;
      prepare(i, &g, &d);
      if (ownCode(g, &code, &character)) break;
      if (!font->GetSynthCode(g, d, &subFont, &synthCode, &character)) return 0;
      if (synth.RunCount > 0 && subFont != synth.RunSubFont) break;
      // Only a vertical face treats double-byte characters apart.
      const bool doubleByte = font->Vertical && character != 0 && IsDoubleByte(character, textCodePage_);
      const bool upright = font->Vertical && wanted_.TextAngle == 0 && doubleByte;
      if (upright && synth.RunCount > 0) break;
      // Down a vertical line only the double-byte glyphs of the sub-fonts
      // stand upright; any other glyph a sub-font carries (all of them, in
      // a font whose cmap shares a subtable) is turned with the line.
      const bool turned = font->Vertical && vertical && !doubleByte;
      if (synth.RunCount > 0 && turned != (synth.RunRotate != 0)) break;
      if (turned) {
        synth.RunRotate = 1;
        synth.RunAngle = kVerticalAngle;
      }
      synth.RunSubFont = subFont;
      if (synth.RunCount == 0) synth.Reserve(static_cast<size_t>(count - i));
      synth.Append(synthCode, character, advances[i]);
      if (upright) {
        synth.RunRotate = 1;
        synth.RunAngle = kUprightAngle;
        ++i;
        break;
      }
    }
    if (synth.RunCount > 0) {
      advance(synth.Width());
      pieces->push_back(std::move(synth));
    }
  }
  return 1;
}

int CPdfFile::WritePiece(CPdfFont* font, const PdfGlyphRun& piece) {
  const FontMetricsPoints& metrics = fontMetricsPts_;
  double x = piece.RunX, y = piece.RunY;
  const double angle = wanted_.TextAngle;
  const bool turned = piece.RunRotate && piece.RunAngle == kVerticalAngle;
  if (piece.RunRotate && !turned) {
    SetTextAngle(piece.RunAngle);
    x += metrics.ascent;
    y -= metrics.descent;
  }
  turnSubFont_ = turned;
  if (!SyncGraphicsState(true)) {
    turnSubFont_ = false;
    return 0;
  }
  // The sub-fonts of vertical text stand upright beside the turned line.
  if (font->Vertical && IsVerticalAngle(wanted_.TextAngle) && written_.TextAngle == 0) {
    x -= metrics.descent;
    y -= metrics.ascent;
  }
  const int shown = ShowString(x, y, piece.GetCodes(), piece.Advances.data());
  turnSubFont_ = false;
  if (piece.RunRotate) SetTextAngle(angle);
  return shown;
}

// A piece of the font itself with automatic links: the text before each
// link in the run's colour, the link in the link colour (when the style
// sets one) with its annotation and, by the style, an underline.
int CPdfFile::WriteLinkedPiece(const PdfGlyphRun& piece, COLORREF textColor) {
  const BYTE* codes = piece.GetCodes();
  double x = piece.RunX, y = piece.RunY;
  const double cosine = wanted_.TextCos, sine = wanted_.TextSin;
  int done = 0;
  for (;;) {
    int position = -1, length = 0;
    const CStringA address = FindUrl(reinterpret_cast<LPCSTR>(codes + done), &position, &length);
    if (address.IsEmpty() || length <= 0) break;
    if (position > 0) {
      SetTextColor(textColor);
      if (!ShowPart(piece, done, position, x, y)) return 0;
      const double before = piece.SumAdvances(done, position);
      x += before * cosine;
      y += before * sine;
      done += position;
    }
    SetTextColor(linkStyle_.SetLinkColor ? linkStyle_.LinkColor : textColor);
    if (!ShowPart(piece, done, length, x, y)) return 0;
    const double width = piece.SumAdvances(done, length);
    const FontMetricsPoints& metrics = fontMetricsPts_;
    const double box[4] = {x, y + metrics.ascent, x + width, y + metrics.ascent - metrics.lineSpacing};
    AddLink(box, address, 0);
    if (linkStyle_.LinkBorder == 1 && !UnderlineLink(x, y + metrics.underlinePosition, width)) return 0;
    x += width * cosine;
    y += width * sine;
    done += length;
  }
  SetTextColor(textColor);
  return done < piece.RunCount ? ShowPart(piece, done, piece.RunCount - done, x, y) : 1;
}

// `count` codes of the piece from `first`, at (x, y).
int CPdfFile::ShowPart(const PdfGlyphRun& piece, int first, int count, double x, double y) {
  std::vector<BYTE> codes(piece.Codes.begin() + first, piece.Codes.begin() + first + count);
  codes.push_back(0);
  return SyncGraphicsState(true) && ShowString(x, y, codes.data(), piece.Advances.data() + first);
}

// A line under a link, in the text colour, (LinkBorderSize + 1) / 2 points
// wide, dotted by the style; the text object is closed for it and wanted
// again after it.
int CPdfFile::UnderlineLink(double x, double y, double width) {
  (void)SetLineWidthPt((linkStyle_.LinkBorderSize + 1) * 0.5);
  (void)SetStrokeColor(wanted_.TextColor);
  if (linkStyle_.LinkBorderStyle == 1)
    (void)SetDashPt(1, 2, 0);
  else
    (void)SetDashPt(0, 0, 0);
  (void)EndText(false);
  if (!MoveToPt(x, y) || !LineToPt(x + width, y) || !Stroke(false)) return 0;
  (void)BeginText(false);
  return 1;
}
