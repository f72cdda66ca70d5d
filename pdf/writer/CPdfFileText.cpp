// CPdfFile, text: the text state (font, size, escapement, scales,
// character spacing, render mode) kept as wanted and as written, and the
// writing of single-byte codes with the character spacing that places each
// character where the recorded job put it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/CPdfFont.h"
#include "pdf/writer/CWordSpacings.h"
#include "pdf/writer/PdfCharSpacing.h"
#include "pdf/writer/PdfStrings.h"
#include "support/base/PlaneGeometry.h"
#include "support/base/text/NumberText.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Vertical faces stand upright at this escapement.
constexpr double kVerticalAngle = 2700;
constexpr double kAngleTolerance = 1e-6;
// The largest character spacing written either way (text space units): the
// largest real number readers must take. Advances from a job that would
// need more, or that are no numbers at all, get the nearest spacing within.
constexpr double kMaxSpacing = 32767;
// Simulated bold strokes the outline this fraction of the font size wide;
// simulated italic slants by this fraction of the horizontal scale.
constexpr double kBoldStrokeDivisor = 35;
constexpr double kItalicSlant = 1.0 / 3;
// A word after a space starts at most this far from its place (one step of
// the spacing).
constexpr double kWordStartSlack = kPdfSpacingStep;

bool SameBytes(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

CPdfFont* CPdfFile::GetCurrentFont() const { return GetFont(wanted_.FontIndex); }

void CPdfFile::SetFont(int index, int height, int escapement, const SIZE* requested, const SIZE* natural) {
  double scales[2] = {1.0, 1.0};
  if (requested && natural && (requested->cx != natural->cx || requested->cy != natural->cy)) {
    if (natural->cx != 0) scales[0] = static_cast<double>(requested->cx) / natural->cx;
    if (natural->cy != 0) scales[1] = static_cast<double>(requested->cy) / natural->cy;
  }
  // Without writing nothing can fail.
  (void)SetFontEx(index, -1, DeviceToPoints(height), escapement, scales, false, false);
}

void CPdfFile::SetTextAngle(double angle) {
  wanted_.TextAngle = angle;
  SinCosSnapped(angle * kPi / 1800, &wanted_.TextSin, &wanted_.TextCos);
}

int CPdfFile::SetFontEx(int index, int subFont, double size, double angle, const double* scales, bool justOpened,
                        bool write) {
  wanted_.FontIndex = index;
  wanted_.SubFont = subFont;
  wanted_.FontSize = size;
  SetTextAngle(angle);
  wanted_.HScale = scales ? scales[0] : 1.0;
  wanted_.VScale = scales ? scales[1] : 1.0;
  if (!write) return 1;
  CPdfFont* font = GetFont(index);
  if (font == nullptr || (subFont >= 0 && subFont >= font->GetSynthFontCount())) return 0;

  if (written_.FontIndex != index || written_.SubFont != subFont || written_.FontSize != size) {
    char number[kPdfNumberTextSize];
    FormatPdfNumber(size, number, kPdfNumberTextSize);
    const bool ok = subFont < 0 ? output_.Printf("/F%d %s Tf\n", index + 1, number)
                                : output_.Printf("/F%d+%d %s Tf\n", index + 1, subFont + 1, number);
    if (!ok) return 0;
    written_.FontIndex = index;
    written_.SubFont = subFont;
    written_.FontSize = size;
    AddPageFont(index, subFont);
    // The font was selected before its text was split; a failure here
    // leaves the measurements of that selection.
    (void)SelectMeasuringFont(index, nullptr);
  }

  // Through the font itself a vertical face is turned; its sub-fonts carry
  // the upright double-byte glyphs (and, for a piece of other glyphs, are
  // turned too).
  if (font->Vertical && std::fabs(wanted_.TextAngle - kVerticalAngle) <= kAngleTolerance &&
      !(subFont >= 0 && turnSubFont_)) {
    wanted_.TextAngle = subFont < 0 ? kVerticalAngle : 0;
    wanted_.TextSin = subFont < 0 ? -1 : 0;
    wanted_.TextCos = subFont < 0 ? 0 : 1;
  }

  if (written_.TextAngle != wanted_.TextAngle || !SameBytes(written_.HScale, wanted_.HScale) ||
      !SameBytes(written_.VScale, wanted_.VScale) || written_.Slant != wanted_.Slant) {
    if (!justOpened && !(EndText(true) && BeginText(true))) return 0;
    if (wanted_.IsPlainText() && !output_.WriteString("1 0 0 1 0 0 Tm ")) return 0;
    written_.TextAngle = wanted_.TextAngle;
    written_.TextSin = wanted_.TextSin;
    written_.TextCos = wanted_.TextCos;
    written_.HScale = wanted_.HScale;
    written_.VScale = wanted_.VScale;
    written_.Slant = wanted_.Slant;
  }
  const int result = SetRenderMode(wanted_.RenderMode, true);
  if (result) SetTextAngle(angle);
  return result;
}

int CPdfFile::SetTextPos(double x, double y, bool write) {
  wanted_.TextX = x;
  wanted_.TextY = y;
  if (!write) return 1;
  if (!WriteNumbers({x - written_.TextX, y - written_.TextY}, "TD ")) return 0;
  written_.TextX = x;
  written_.TextY = y;
  return 1;
}

int CPdfFile::SetCharSpacing(double spacing, bool write) {
  wanted_.CharSpacing = spacing;
  if (!write || written_.CharSpacing == spacing) return 1;
  if (!WriteNumbers({spacing}, "Tc ")) return 0;
  written_.CharSpacing = spacing;
  return 1;
}

int CPdfFile::SetRenderMode(int mode, bool write) {
  wanted_.RenderMode = mode;
  if (!write || written_.RenderMode == mode) return 1;
  if (!output_.Printf("%d Tr ", mode)) return 0;
  written_.RenderMode = mode;
  return 1;
}

int CPdfFile::ShowTextW(POINT point, const WORD* glyphs, int count, const int* advances) {
  if (advances == nullptr || glyphs == nullptr || count < 0) return 0;
  double x = 0, y = 0;
  DevicePointToPdf(point, &x, &y);
  std::vector<double> points(static_cast<size_t>(count));
  for (int n = 0; n < count; ++n) points[static_cast<size_t>(n)] = DeviceToPoints(advances[n]);
  return ShowGlyphs(x, y, glyphs, count, points.data());
}

int CPdfFile::ShowString(double x, double y, const BYTE* codes, const double* advances) {
  CPdfFont* font = GetCurrentFont();
  if (font == nullptr || codes == nullptr || advances == nullptr) return 0;
  const PdfGraphicsState saved = wanted_;
  (void)BeginText(false);
  // Bold and italic are simulated only where the font program is in the
  // file (a viewer's own font of that name would have them).
  const bool synthesized = font->Embed || wanted_.SubFont >= 0;
  const TEXTMETRIC& metrics = measureDC_.textMetrics;
  const bool boldWanted = font->LogFont.lfWeight > 400 || metrics.tmWeight > 400;
  if (font->Ttf && !font->Ttf->IsBold() && synthesized && boldWanted) {
    if (!SetLineWidthPt(wanted_.FontSize / kBoldStrokeDivisor, true) || !SetRenderMode(2, true) ||
        !SetStrokeColor(wanted_.TextColor, true))
      return 0;
  }
  wanted_.Slant = 0;
  if (font->Ttf && !font->Ttf->IsItalic() && synthesized && (font->LogFont.lfItalic || metrics.tmItalic))
    wanted_.Slant = 1;
  if (!SyncGraphicsState(true)) return 0;
  if (*codes != 0) {
    const bool placed = written_.IsPlainText() ? SetTextPos(x, y, true) : WriteTextMatrix(x, y);
    if (!placed || !ShowCodes(codes, advances)) return 0;
  }
  if (saved.LineWidth != 0) wanted_.LineWidth = saved.LineWidth;
  wanted_.RenderMode = saved.RenderMode;
  wanted_.StrokeColor = saved.StrokeColor;
  return 1;
}

// The text matrix of the written escapement and scale, with the simulated
// slant sheared in before the rotation (so rotated italic text leans along
// its own baseline), placed at (x, y).
int CPdfFile::WriteTextMatrix(double x, double y) {
  const double h = written_.HScale;
  const double sine = written_.TextSin, cosine = written_.TextCos;
  const double shear = written_.Slant ? h * kItalicSlant : 0;
  if (!WriteNumbers(
          {h * cosine, h * sine, shear * cosine - sine, shear * sine + cosine, x - written_.TextX, y - written_.TextY},
          "Tm "))
    return 0;
  written_.TextX = 0;
  written_.TextY = 0;
  return 1;
}

namespace {

// Writes at `out` what FormatPdfNumber writes for the spacing of `step`
// (at most kMaxSpacingText bytes): a step is a whole number of
// thousandths, so its text follows from the integer. Returns the end.
constexpr size_t kMaxSpacingText = 32;
char* PutSpacing(char* out, long step) {
  static_assert(1000 % kPdfStepsPerUnit == 0, "a step is a whole number of thousandths");
  char* end = out;
  if (step < 0) *end++ = '-';
  const unsigned long magnitude = step < 0 ? 0 - static_cast<unsigned long>(step) : static_cast<unsigned long>(step);
  end = std::to_chars(end, out + kMaxSpacingText - 5, magnitude / kPdfStepsPerUnit).ptr;
  const unsigned long thousandths = magnitude % kPdfStepsPerUnit * (1000 / kPdfStepsPerUnit);
  if (thousandths != 0) {
    // The digits up to the last that is not 0.
    *end++ = '.';
    *end++ = static_cast<char>('0' + thousandths / 100);
    if (thousandths % 100 != 0) *end++ = static_cast<char>('0' + thousandths / 10 % 10);
    if (thousandths % 10 != 0) *end++ = static_cast<char>('0' + thousandths % 10);
  }
  return end;
}

// Copies a text of known length at `out`; returns the end.
template <size_t Size>
char* Put(char* out, const char (&text)[Size]) {
  std::memcpy(out, text, Size - 1);
  return out + Size - 1;
}

// The most a code adds to a run's text: the string closed, a spacing
// (either form) with its operator, the string opened, the escaped code.
constexpr size_t kMaxCodeText = 5 + std::max<size_t>(kMaxSpacingText, kPdfNumberTextSize) + 4 + 1 + kMaxPdfCharText;

// A run's operators: its strings of codes, and the spacings between them
// where they change the one in force: "(ab) Tj\n0.02 Tc (c) Tj\n".
class RunText {
 public:
  RunText(char* out, PdfGraphicsState& wanted, PdfGraphicsState& written)
      : out_(out), wanted_(wanted), written_(written) {}

  double Written() const { return written_.CharSpacing; }
  // The spacing of `step`, or `needed` as it is where no step fits.
  void SetSpacing(std::optional<long> step, double needed) {
    const double spacing = step ? static_cast<double>(*step) * kPdfSpacingStep + 0.0 : needed;  // never -0
    wanted_.CharSpacing = spacing;
    if (written_.CharSpacing == spacing) return;
    if (shown_) out_ = Put(out_, ") Tj\n");
    shown_ = false;
    if (step) {
      out_ = PutSpacing(out_, *step);
    } else {
      char number[kPdfNumberTextSize];
      const size_t length = std::strlen(FormatPdfNumber(spacing, number, kPdfNumberTextSize));
      std::memcpy(out_, number, length);
      out_ += length;
    }
    out_ = Put(out_, " Tc ");
    written_.CharSpacing = spacing;
  }
  void Show(BYTE code) {
    if (!shown_) *out_++ = '(';
    shown_ = true;
    out_ = PutPdfChar(out_, code, false);
  }
  // Closes the string; the end of the text.
  char* End() {
    if (shown_) out_ = Put(out_, ") Tj\n");
    shown_ = false;
    return out_;
  }

 private:
  char* out_;
  bool shown_ = false;  // a string of codes is open
  PdfGraphicsState& wanted_;
  PdfGraphicsState& written_;
};

// The step nearest what a word leaves `owed` before a space that needs
// `exact` alone, one step nearer where what is `carried` in fact would
// leave the next word more than kWordStartSlack off its place.
std::optional<long> SpaceStep(double exact, double owed, double carried) {
  const double needed = exact + owed;
  if (!(std::fabs(needed) <= 2 * kMaxSpacing)) return std::nullopt;
  long step = std::lround(needed / kPdfSpacingStep);
  const double after = exact + carried - static_cast<double>(step) * kPdfSpacingStep;
  if (after > kWordStartSlack) ++step;
  if (after < -kWordStartSlack) --step;
  return step;
}

}  // namespace

// What each code but the last needs alone (into codeSpacings_) and which
// codes are spaces (codeIsSpace_), with the widths of the written font. A
// sub-font's widths are looked up once a run per code (runs repeat their
// letters).
void CPdfFile::MeasureCodes(CPdfFont* font, const BYTE* codes, const double* advances) {
  const double size = written_.FontSize / 1000;
  const double h = written_.HScale != 0 ? written_.HScale : 1.0;
  CSynthPdfFont* sub = written_.SubFont >= 0 && written_.SubFont < font->GetSynthFontCount()
                           ? font->GetSynthFont(written_.SubFont)
                           : nullptr;
  std::vector<double>& exact = codeSpacings_;
  std::vector<BYTE>& space = codeIsSpace_;
  exact.clear();
  space.clear();
  int slotWidths[kSynthCodeCount];
  if (sub) std::fill(slotWidths, slotWidths + kSynthCodeCount, -1);
  for (const BYTE* code = codes; *code != 0 && code[1] != 0; ++code) {
    int width = 0;
    bool isSpace = *code == ' ';
    if (sub) {
      const int slot = *code - kFirstSynthCode;
      isSpace = false;
      if (slot >= 0 && slot < sub->CodeCount) {
        int& known = slotWidths[slot];
        if (known < 0) known = font->Ttf->GetScaledAdvance(sub->Glyphs[slot], 1000);
        width = known;
        isSpace = sub->Chars[slot] == u' ';
      }
    } else {
      width = font->CodeWidth(measureDC_, *code);
    }
    const double spacing = (advances[code - codes] - width * size * h) / h;
    exact.push_back(std::isnan(spacing) ? 0 : std::clamp(spacing, -kMaxSpacing, kMaxSpacing));
    space.push_back(isSpace ? 1 : 0);
  }
}

// The codes with the character spacing that puts every character where
// the recorded advances put it, within kPdfSpacingTolerance (times the
// horizontal scale): a spacing is written only where the one in force
// would leave a character further off, and then the one that keeps the
// most of the following characters of its word in place. What the spacing
// in force leaves a character off is carried to the next, so that small
// deviations never add up. The last code's own advance is left alone: the
// next text is placed absolutely.
//
// Words are written the same wherever they stand, so that the content
// stream's compression finds each one again (and so that the spacings of
// a word met before are taken from wordSpacings_): a space takes up what
// its word leaves owed (to within kWordStartSlack), and the next word
// begins with the spacing chosen for it, looking no further than its end,
// as if it started where the job put it; its characters then keep within
// the tolerance less that slack.
int CPdfFile::ShowCodes(const BYTE* codes, const double* advances) {
  CPdfFont* font = GetFont(written_.FontIndex);
  if (font == nullptr || font->Ttf == nullptr) return 0;
  // The widths are those of the written font.
  if (measureIndex_ != written_.FontIndex && !SelectMeasuringFont(written_.FontIndex, nullptr)) return 0;
  MeasureCodes(font, codes, advances);
  const std::vector<double>& exact = codeSpacings_;
  const std::vector<BYTE>& space = codeIsSpace_;
  // The run's operators, written in one piece into room for the most
  // each code can add.
  std::string& buffer = runText_;
  const size_t room = kMaxCodeText * (exact.size() + 2);
  if (buffer.size() < room) buffer.resize(room);
  RunText text(buffer.data(), wanted_, written_);
  // What the spacing in force leaves the next code off; and the same
  // counted from where the word began, as if it began in place.
  double carried = 0, owed = 0;
  // How far the word began from its place (none for the run's first).
  double slack = 0;
  size_t wordFirst = 0, wordEnd = 0;
  // The spacings of the word after a space, kept ones or those chosen.
  const WordSpacing* kept = nullptr;
  size_t keptCount = 0, next = 0;
  bool choosing = false;
  std::vector<WordSpacing>& chosen = wordChoices_;
  for (size_t i = 0; codes[i] != 0; ++i) {
    if (i < exact.size() && space[i]) {
      text.SetSpacing(SpaceStep(exact[i], owed, carried), exact[i] + carried);
      carried += exact[i] - text.Written();
      owed = 0;
      slack = kWordStartSlack;
      wordFirst = i + 1;
    } else if (i < exact.size()) {
      const bool first = i == wordFirst && slack != 0;
      if (i >= wordEnd) wordEnd = std::find(space.begin() + static_cast<long>(i), space.end(), BYTE{1}) - space.begin();
      if (first) {
        choosing = !wordSpacings_.Find(&exact[i], wordEnd - i, &kept, &keptCount);
        next = 0;
        chosen.clear();
      }
      const double needed = exact[i] + owed;
      const uint32_t at = static_cast<uint32_t>(i - wordFirst);
      if (slack != 0 && !choosing) {
        if (next < keptCount && kept[next].at == at) text.SetSpacing(kept[next++].step, needed);
      } else if (first || std::fabs(needed - text.Written()) > kPdfSpacingTolerance - slack) {
        const std::optional<long> step = ChoosePdfCharSpacing(exact, i, wordEnd, owed, kPdfSpacingTolerance - slack);
        if (choosing && step) chosen.push_back(WordSpacing{at, *step});
        choosing = choosing && step;
        text.SetSpacing(step, needed);
      }
      owed = needed - text.Written();
      carried += exact[i] - text.Written();
      if (choosing && slack != 0 && i + 1 == wordEnd)
        wordSpacings_.Store(&exact[wordFirst], wordEnd - wordFirst, chosen.data(), chosen.size());
    }
    text.Show(codes[i]);
  }
  const char* end = text.End();
  return output_.WriteString(buffer.data(), static_cast<int>(end - buffer.data())) ? 1 : 0;
}
