// CPdfFile, text: the text state (font, size, escapement, scales,
// character spacing, render mode) kept as wanted and as written, and the
// writing of single-byte codes with the character spacing that places each
// character where the recorded job put it.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pdf/CPdfFile.h"
#include "pdf/CPdfFont.h"
#include "pdf/PdfStrings.h"
#include "support/PlaneGeometry.h"
#include "support/text/NumberText.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Vertical faces stand upright at this escapement.
constexpr double kVerticalAngle = 2700;
constexpr double kAngleTolerance = 1e-6;
// A character spacing that differs from the written one by no more than
// this (in unscaled text space units) is not written.
constexpr double kSpacingTolerance = 0.05;
// Spacings are chosen from the multiples of this.
constexpr double kSpacingStep = 0.005;
constexpr long kStepsPerUnit = 200;
constexpr size_t kSpacingTableSize = 256;
// The spacings tried for a character: the multiples of kSpacingStep within
// the tolerance of what it needs.
constexpr long kSpacingCandidates = static_cast<long>(2 * kSpacingTolerance / kSpacingStep) + 2;
// Spacings whose own reach is this much short of the longest are not
// looked at further.
constexpr size_t kSpacingSlack = 3;
// The largest character spacing written either way (text space units): the
// largest real number readers must take. Advances from a job that would
// need more, or that are no numbers at all, get the nearest spacing within.
constexpr double kMaxSpacing = 32767;
// Simulated bold strokes the outline this fraction of the font size wide;
// simulated italic slants by this fraction of the horizontal scale.
constexpr double kBoldStrokeDivisor = 35;
constexpr double kItalicSlant = 1.0 / 3;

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
  // the upright double-byte glyphs.
  if (font->Vertical && std::fabs(wanted_.TextAngle - kVerticalAngle) <= kAngleTolerance) {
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

// Floor and ceiling of a value well within the range of long.
long Floor(double value) {
  const long whole = static_cast<long>(value);
  return whole - (value < static_cast<double>(whole) ? 1 : 0);
}
long Ceiling(double value) {
  const long whole = static_cast<long>(value);
  return whole + (value > static_cast<double>(whole) ? 1 : 0);
}

// The furthest Reach from `first` of any spacing on the grid, with
// anything from `owedLow` to `owedHigh` carried to the first: the spacings
// (in steps of kSpacingStep) that keep the codes so far in place form an
// interval, which narrows code by code until it holds no whole step. As
// every rounded step is monotone in what is owed, the reach over a range
// is at least that of each value in it, and with owedLow == owedHigh it is
// exactly that value's.
size_t BestReach(const std::vector<double>& exact, size_t first, double owedLow, double owedHigh) {
  // 1 / (kSpacingStep * count) for the counts of a usual stretch.
  static const std::vector<double> kPerStep = [] {
    std::vector<double> table(kSpacingTableSize);
    for (size_t count = 1; count < table.size(); ++count)
      table[count] = 1 / (kSpacingStep * static_cast<double>(count));
    return table;
  }();
  double low = -HUGE_VAL, high = HUGE_VAL;
  size_t reach = first;
  for (; reach < exact.size(); ++reach) {
    owedLow += exact[reach];
    owedHigh += exact[reach];
    const size_t count = reach - first + 1;
    const double perStep = count < kPerStep.size() ? kPerStep[count] : 1 / (kSpacingStep * static_cast<double>(count));
    const double from = std::max(low, (owedLow - kSpacingTolerance) * perStep);
    const double to = std::min(high, (owedHigh + kSpacingTolerance) * perStep);
    if (from > to || Floor(to) < Ceiling(from)) break;
    low = from;
    high = to;
  }
  return reach;
}

// A spacing tried for a character: its step on the grid, the spacing, how
// far it keeps the codes in place, what it leaves owed there and the digits
// it is written with.
struct SpacingCandidate {
  long step;
  double spacing;
  size_t reach;
  double owed;
  int digits;
};

// For each of `count` candidates of consecutive steps, each with what is
// carried to `first` in its owed: how far the codes from `first` stay
// within the tolerance of their places under its spacing (the index of
// the first code that would not), and in its owed what is carried to that
// code. What a spacing leaves a code off is monotone in the step (every
// rounded operation on the way is), so the candidates that keep the codes
// so far in place are a run of steps: it narrows from its ends code by
// code, each end found by halving, and only its inside is carried on.
// Returns the longest reach.
size_t Reach(const std::vector<double>& exact, size_t first, SpacingCandidate* candidates, long count) {
  long low = 0, high = count;
  size_t code = first;
  for (; low < high && code < exact.size(); ++code) {
    const double need = exact[code];
    // What the spacing leaves the code off falls as the step rises.
    const auto off = [&](long n) { return candidates[n].owed + need - candidates[n].spacing; };
    // The first candidate not left too far before its place, then the
    // first left too far behind it.
    long from = low, to = high;
    while (from < to) {
      const long middle = from + (to - from) / 2;
      if (off(middle) > kSpacingTolerance)
        from = middle + 1;
      else
        to = middle;
    }
    for (long n = low; n < from; ++n) candidates[n].reach = code;
    low = from;
    to = high;
    while (from < to) {
      const long middle = from + (to - from) / 2;
      if (off(middle) >= -kSpacingTolerance)
        from = middle + 1;
      else
        to = middle;
    }
    for (long n = from; n < high; ++n) candidates[n].reach = code;
    high = from;
    for (long n = low; n < high; ++n) candidates[n].owed += need - candidates[n].spacing;
  }
  if (low < high) {
    for (long n = low; n < high; ++n) candidates[n].reach = code;
    return code;
  }
  // The last ones left stopped at the code before.
  return code > first ? code - 1 : 0;
}

// Whether `a` goes before `b` of the same own reach: the one written
// shorter, then the one that leaves less owed, then the smaller step.
bool BetterOfSameReach(const SpacingCandidate& a, const SpacingCandidate& b) {
  if (a.digits != b.digits) return a.digits < b.digits;
  if (std::fabs(a.owed) != std::fabs(b.owed)) return std::fabs(a.owed) < std::fabs(b.owed);
  return a.step < b.step;
}

// The spacing for the codes from `first` on (each with the spacing it
// needs alone in `exact`, `carried` owed to the first): of the multiples of
// kSpacingStep that place the first within the tolerance, the one after
// which the next spacing can reach furthest, then the one that reaches
// furthest itself, then the one written with the fewest digits, then the
// one that leaves the least owed. Each spacing written keeps as many
// characters in place as the next one allows, so few are written, and
// spacings on one grid repeat, which the compression of the content stream
// rewards.
//
// Returns the step of the spacing; nothing only where no multiple places
// the first within the tolerance.
//
// The look-ahead is the costly part: it is computed for the candidate of
// each own reach that the later criteria put first, and for the others
// only where a bound on theirs (the look-ahead over the owed of all the
// candidates of that reach) says they could still win.
std::optional<long> ChooseSpacing(const std::vector<double>& exact, size_t first, double carried) {
  const double needed = exact[first] + carried;
  const long from = std::lround(std::ceil((needed - kSpacingTolerance) / kSpacingStep));
  const long to = std::lround(std::floor((needed + kSpacingTolerance) / kSpacingStep));
  // Multiples of kSpacingStep by the digits they are written with, told
  // by their remainder in steps of a whole unit.
  static const std::array<int, kStepsPerUnit> kDigits = [] {
    std::array<int, kStepsPerUnit> table{};
    for (size_t rest = 0; rest < table.size(); ++rest)
      table[rest] = rest == 0 ? 1 : rest % 20 == 0 ? 2 : rest % 2 == 0 ? 3 : 4;
    return table;
  }();
  long rest = from % kStepsPerUnit;
  if (rest < 0) rest += kStepsPerUnit;
  SpacingCandidate candidates[kSpacingCandidates];
  const long count = std::min(to - from + 1, static_cast<long>(kSpacingCandidates));
  for (long n = 0; n < count; ++n, rest = rest + 1 == kStepsPerUnit ? 0 : rest + 1) {
    SpacingCandidate& candidate = candidates[n];
    candidate.step = from + n;
    candidate.spacing = candidate.step * kSpacingStep;
    candidate.owed = carried;
    candidate.digits = candidate.step == 0 ? 0 : kDigits[static_cast<size_t>(rest)];
  }
  const size_t longest = Reach(exact, first, candidates, count);
  // A spacing that stops well short of the longest rarely leads further,
  // so only the own reaches from longest - kSpacingSlack on are looked at,
  // the longest first: a shorter one wins only by a longer look-ahead. Per
  // own reach: the best by the later criteria, how many there are and the
  // range of what they leave owed.
  struct Group {
    long leader = -1, members = 0;
    double low = HUGE_VAL, high = -HUGE_VAL;
  };
  Group groups[kSpacingSlack + 1];
  for (long n = 0; n < count; ++n) {
    const size_t shorter = longest - candidates[n].reach;
    if (shorter > kSpacingSlack) continue;
    Group& group = groups[shorter];
    ++group.members;
    group.low = std::min(group.low, candidates[n].owed);
    group.high = std::max(group.high, candidates[n].owed);
    if (group.leader < 0 || BetterOfSameReach(candidates[n], candidates[group.leader])) group.leader = n;
  }
  std::optional<long> best;
  size_t bestNext = 0;
  bool found = false;
  for (size_t shorter = 0; shorter <= kSpacingSlack; ++shorter) {
    const Group& group = groups[shorter];
    if (group.leader < 0) continue;
    const size_t reach = longest - shorter;
    const SpacingCandidate& leader = candidates[group.leader];
    if (reach >= exact.size()) {
      // Nothing reaches further, and no look-ahead is left.
      best = leader.step;
      found = true;
      break;
    }
    const size_t bound = group.members > 1 ? BestReach(exact, reach, group.low, group.high) : 0;
    if (found && group.members > 1 && bound <= bestNext) continue;
    long winner = group.leader;
    size_t winnerNext = BestReach(exact, reach, leader.owed, leader.owed);
    // Another of this reach wins only by a longer look-ahead than the
    // leader's, which the bound says whether it is possible.
    if (group.members > 1 && winnerNext < bound) {
      for (long n = 0; n < count; ++n) {
        if (candidates[n].reach != reach || n == group.leader) continue;
        const size_t next = BestReach(exact, reach, candidates[n].owed, candidates[n].owed);
        if (next > winnerNext || (next == winnerNext && BetterOfSameReach(candidates[n], candidates[winner]))) {
          winner = n;
          winnerNext = next;
        }
      }
    }
    if (!found || winnerNext > bestNext) {
      best = candidates[winner].step;
      bestNext = winnerNext;
      found = true;
    }
  }
  return best;
}

// Appends what FormatPdfNumber writes for the spacing of `step`: a step
// is a whole number of thousandths, so its text follows from the integer.
void AppendSpacing(CStringA& text, long step) {
  static_assert(1000 % kStepsPerUnit == 0, "a step is a whole number of thousandths");
  char number[32];
  char* end = number;
  if (step < 0) *end++ = '-';
  const unsigned long magnitude = step < 0 ? 0 - static_cast<unsigned long>(step) : static_cast<unsigned long>(step);
  end = std::to_chars(end, number + sizeof number - 5, magnitude / kStepsPerUnit).ptr;
  unsigned long thousandths = magnitude % kStepsPerUnit * (1000 / kStepsPerUnit);
  if (thousandths != 0) {
    *end++ = '.';
    for (unsigned long unit = 100; thousandths != 0; thousandths %= unit, unit /= 10)
      *end++ = static_cast<char>('0' + thousandths / unit);
  }
  *end = 0;
  text += number;
}

}  // namespace

// The codes with the character spacing that puts every character where
// the recorded advances put it, within kSpacingTolerance (times the
// horizontal scale): a spacing is written only where the one in force
// would leave a character further off, and then the one that keeps the
// most of the following characters in place. What the spacing in force
// leaves a character off is carried to the next, so that small deviations
// never add up. The last code's own advance is left alone: the next text
// is placed absolutely.
int CPdfFile::ShowCodes(const BYTE* codes, const double* advances) {
  CPdfFont* font = GetFont(written_.FontIndex);
  if (font == nullptr || font->Ttf == nullptr) return 0;
  // The widths are those of the written font.
  if (measureIndex_ != written_.FontIndex && !SelectMeasuringFont(written_.FontIndex, nullptr)) return 0;
  const double size = written_.FontSize / 1000;
  const double h = written_.HScale != 0 ? written_.HScale : 1.0;
  CSynthPdfFont* sub = written_.SubFont >= 0 && written_.SubFont < font->GetSynthFontCount()
                           ? font->GetSynthFont(written_.SubFont)
                           : nullptr;
  // The spacing each code but the last needs on its own.
  std::vector<double> exact;
  for (const BYTE* code = codes; *code != 0 && code[1] != 0; ++code) {
    int width = 0;
    if (sub) {
      const int slot = *code - kFirstSynthCode;
      if (slot >= 0 && slot < sub->CodeCount) width = font->Ttf->GetScaledAdvance(sub->Glyphs[slot], 1000);
    } else {
      width = font->CodeWidth(measureDC_, *code);
    }
    const double spacing = (advances[code - codes] - width * size * h) / h;
    exact.push_back(std::isnan(spacing) ? 0 : std::clamp(spacing, -kMaxSpacing, kMaxSpacing));
  }
  // The run's operators, written in one piece.
  CStringA text;
  bool shown = false;  // a string of codes is open
  double carried = 0;
  for (size_t i = 0; codes[i] != 0; ++i) {
    if (i < exact.size()) {
      const double needed = exact[i] + carried;
      if (std::fabs(needed - written_.CharSpacing) > kSpacingTolerance) {
        if (shown) text += ") Tj\n";
        shown = false;
        const std::optional<long> step = ChooseSpacing(exact, i, carried);
        const double spacing = step ? *step * kSpacingStep + 0.0 : needed;  // never -0
        wanted_.CharSpacing = spacing;
        if (written_.CharSpacing != spacing) {
          char number[kPdfNumberTextSize];
          if (step)
            AppendSpacing(text, *step);
          else
            text += FormatPdfNumber(spacing, number, kPdfNumberTextSize);
          text += " Tc ";
          written_.CharSpacing = spacing;
        }
      }
      carried = needed - written_.CharSpacing;
    }
    if (!shown) text += '(';
    shown = true;
    AppendPdfChar(text, codes[i], false);
  }
  if (shown) text += ") Tj\n";
  return output_.WriteString(text, text.GetLength()) ? 1 : 0;
}
