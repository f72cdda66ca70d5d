// Joining text runs of one baseline.
#include "reader/player/CMergedTextRun.h"

#include <algorithm>
#include <new>

namespace {

// Masks out the flag bits that don't name a character kind.
constexpr BYTE kKinds = kTextAnsi | kTextWide | kTextGlyphs;

bool PlacedByAnsi(BYTE flags) { return (flags & kTextAnsi) != 0; }

// The advances that place the run's characters, and their count.
const BYTE* PlacingAdvances(const TextExInfo& run, int* count) {
  *count = PlacedByAnsi(run.flags) ? run.ansiCount : run.wideCount;
  return PlacedByAnsi(run.flags) ? run.ansiAdvances : run.wideAdvances;
}

// The x of the run's last character, in the file's 16-bit arithmetic.
SHORT LastX(const TextExInfo& run) {
  // The last advance is left out because it leads past the last character: x 100 with advances 10,
  // 12, 9 gives 122.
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

BYTE* PutWord(BYTE* out, WORD value) {
  out[0] = static_cast<BYTE>(value & 0xFF);
  out[1] = static_cast<BYTE>(value >> 8);
  return out + 2;
}

template <typename Word>
BYTE* PutWords(BYTE* out, const std::vector<Word>& words) {
  for (Word word : words) out = PutWord(out, static_cast<WORD>(word));
  return out;
}

}  // namespace

bool CMergedTextRun::Start(const TextExInfo& run) {
  flags_ = run.flags;
  position_ = run.position;
  // Later runs are measured from this x, not from the end of the last character's advance.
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
    // Glyph ids have no count of their own; they share wideCount.
    if (run.glyphs) AppendUnits(&glyphs_, run.glyphs, run.wideCount);
    if (run.wideAdvances) AppendAdvances(&wideAdvances_, run.wideAdvances, run.wideCount);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool CMergedTextRun::Accepts(const TextExInfo& next) const {
  // The comparison is strict, so a run starting at the last character's x or left of it is refused
  // and the stored gap stays positive before narrowing.
  if (next.position.x <= endX_ || next.position.y != position_.y) return false;
  // Other flag bits may differ; the joined run keeps those of its first run.
  if ((next.flags & kKinds) != (flags_ & kKinds)) return false;
  // ANSI characters with others would leave the others unjoined.
  if (PlacedByAnsi(flags_) && (flags_ & (kTextWide | kTextGlyphs))) return false;
  const int count = PlacedByAnsi(flags_) ? AnsiCount() : WideCount();
  int nextCount = 0;
  PlacingAdvances(next, &nextCount);
  // Append overwrites the last advance of this run, so there has to be one.
  if (count == 0 || nextCount == 0) return false;
  return AnsiCount() + next.ansiCount <= kMaxCount && WideCount() + next.wideCount <= kMaxCount;
}

bool CMergedTextRun::Append(const TextExInfo& next) {
  // With the last character at 122 and the next run at 130, the gap is 8, and it replaces whatever
  // advance that character had. Call this after Accepts has agreed to the same run.
  const SHORT gap = static_cast<SHORT>(next.position.x - endX_);
  try {
    if (PlacedByAnsi(flags_)) {
      // This has to come before the new advances are added, since back() would then be the last
      // character of `next`.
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
  // Positions are absolute, so the new end follows from `next` alone.
  endX_ = LastX(next);
  return true;
}

bool CMergedTextRun::Encode(std::vector<BYTE>* body) const {
  const bool ansi = (flags_ & kTextAnsi) != 0;
  const bool wide = (flags_ & kTextWide) != 0;
  // Counts the 16-bit items: UTF-16 units with their terminator, glyph ids, the two position
  // coordinates and both advance lists.
  const size_t words = (wide ? wide_.size() + 1 : 0) + glyphs_.size() + 2 + ansiAdvances_.size() + wideAdvances_.size();
  // The single bytes are the flags, the ANSI count and terminator, and one count shared by wide
  // characters and glyphs. Three ANSI characters alone need 1 + 5 + 2 * 5 = 16 bytes. This sum
  // must match the writes below, which do no bounds checks.
  const size_t size = 1 + (ansi ? ansi_.size() + 2 : 0) + ((flags_ & (kTextWide | kTextGlyphs)) ? 1 : 0) + 2 * words;
  // Sized once and written in place: a run is encoded once a line.
  try {
    body->resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  BYTE* out = body->data();
  *out++ = flags_;
  if (ansi) {
    *out++ = static_cast<BYTE>(ansi_.size());
    out = std::copy(ansi_.begin(), ansi_.end(), out);
    *out++ = 0;
  }
  // wideAdvances_ supplies the count because it is filled for wide characters and glyph ids alike.
  if (flags_ & (kTextWide | kTextGlyphs)) *out++ = static_cast<BYTE>(wideAdvances_.size());
  // The UTF-16 text ends with a zero word that the count leaves out; the glyph ids after it have
  // no terminator.
  if (wide) out = PutWord(PutWords(out, wide_), 0);
  out = PutWords(out, glyphs_);
  out = PutWord(out, static_cast<WORD>(position_.x));
  out = PutWord(out, static_cast<WORD>(position_.y));
  out = PutWords(out, ansiAdvances_);
  out = PutWords(out, wideAdvances_);
  return true;
}
