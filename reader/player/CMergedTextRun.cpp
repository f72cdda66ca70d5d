// Joining text runs of one baseline.
#include "reader/player/CMergedTextRun.h"

#include <new>

namespace {

constexpr BYTE kKinds = kTextAnsi | kTextWide | kTextGlyphs;

bool PlacedByAnsi(BYTE flags) { return (flags & kTextAnsi) != 0; }

// The advances that place the run's characters, and their count.
const BYTE* PlacingAdvances(const TextExInfo& run, int* count) {
  *count = PlacedByAnsi(run.flags) ? run.ansiCount : run.wideCount;
  return PlacedByAnsi(run.flags) ? run.ansiAdvances : run.wideAdvances;
}

// The x of the run's last character, in the file's 16-bit arithmetic.
SHORT LastX(const TextExInfo& run) {
  int count = 0;
  const BYTE* advances = PlacingAdvances(run, &count);
  SHORT x = run.position.x;
  for (int i = 0; i + 1 < count; ++i) x = static_cast<SHORT>(x + TextAdvance(advances, i));
  return x;
}

void AppendAdvances(std::vector<SHORT>* out, const BYTE* advances, int count) {
  for (int i = 0; i < count; ++i) out->push_back(TextAdvance(advances, i));
}

void AppendUnits(std::vector<WORD>* out, const BYTE* units, int count) {
  for (int i = 0; i < count; ++i) out->push_back(TextUnit(units, i));
}

void PutWord(std::vector<BYTE>* out, WORD value) {
  out->push_back(static_cast<BYTE>(value & 0xFF));
  out->push_back(static_cast<BYTE>(value >> 8));
}

}  // namespace

bool CMergedTextRun::Start(const TextExInfo& run) {
  flags_ = run.flags;
  position_ = run.position;
  endX_ = LastX(run);
  ansi_.clear();
  wide_.clear();
  glyphs_.clear();
  ansiAdvances_.clear();
  wideAdvances_.clear();
  try {
    if (run.ansi) {
      ansi_.assign(run.ansi, run.ansi + run.ansiCount);
      AppendAdvances(&ansiAdvances_, run.ansiAdvances, run.ansiCount);
    }
    if (run.wide) AppendUnits(&wide_, run.wide, run.wideCount);
    if (run.glyphs) AppendUnits(&glyphs_, run.glyphs, run.wideCount);
    if (run.wideAdvances) AppendAdvances(&wideAdvances_, run.wideAdvances, run.wideCount);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool CMergedTextRun::Accepts(const TextExInfo& next) const {
  if (next.position.x <= endX_ || next.position.y != position_.y) return false;
  if ((next.flags & kKinds) != (flags_ & kKinds)) return false;
  // ANSI characters with others would leave the others unjoined.
  if (PlacedByAnsi(flags_) && (flags_ & (kTextWide | kTextGlyphs))) return false;
  const int count = PlacedByAnsi(flags_) ? AnsiCount() : WideCount();
  int nextCount = 0;
  PlacingAdvances(next, &nextCount);
  if (count == 0 || nextCount == 0) return false;
  return AnsiCount() + next.ansiCount <= kMaxCount && WideCount() + next.wideCount <= kMaxCount;
}

bool CMergedTextRun::Append(const TextExInfo& next) {
  const SHORT gap = static_cast<SHORT>(next.position.x - endX_);
  try {
    if (PlacedByAnsi(flags_)) {
      ansiAdvances_.back() = gap;
      ansi_.insert(ansi_.end(), next.ansi, next.ansi + next.ansiCount);
      AppendAdvances(&ansiAdvances_, next.ansiAdvances, next.ansiCount);
    } else {
      wideAdvances_.back() = gap;
      if (next.wide) AppendUnits(&wide_, next.wide, next.wideCount);
      if (next.glyphs) AppendUnits(&glyphs_, next.glyphs, next.wideCount);
      AppendAdvances(&wideAdvances_, next.wideAdvances, next.wideCount);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  endX_ = LastX(next);
  return true;
}

bool CMergedTextRun::Encode(std::vector<BYTE>* body) const {
  try {
    body->clear();
    body->push_back(flags_);
    if (flags_ & kTextAnsi) {
      body->push_back(static_cast<BYTE>(ansi_.size()));
      body->insert(body->end(), ansi_.begin(), ansi_.end());
      body->push_back(0);
    }
    if (flags_ & (kTextWide | kTextGlyphs)) body->push_back(static_cast<BYTE>(wideAdvances_.size()));
    if (flags_ & kTextWide) {
      for (WORD unit : wide_) PutWord(body, unit);
      PutWord(body, 0);
    }
    for (WORD glyph : glyphs_) PutWord(body, glyph);
    PutWord(body, static_cast<WORD>(position_.x));
    PutWord(body, static_cast<WORD>(position_.y));
    for (SHORT advance : ansiAdvances_) PutWord(body, static_cast<WORD>(advance));
    for (SHORT advance : wideAdvances_) PutWord(body, static_cast<WORD>(advance));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
