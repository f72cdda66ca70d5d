// The character spacing choice. A character is written nearly everywhere
// with a spacing of its own (advances of a job are whole device pixels),
// so this runs once a character: it works on the ranges of candidates that
// share a fate instead of on each candidate, and computes what a candidate
// carries only for the few that decide.
#include "pdf/writer/PdfCharSpacing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr size_t kSpacingTableSize = 256;
// The spacings tried for a character: the multiples of kPdfSpacingStep
// within the tolerance of what it needs.
constexpr long kSpacingCandidates = static_cast<long>(2 * kPdfSpacingTolerance / kPdfSpacingStep) + 2;
// Spacings whose own reach is this much short of the longest are not
// looked at further.
constexpr size_t kSpacingSlack = 3;
// The ranges of candidates still in place are kept for this many codes
// back (a power of two above kSpacingSlack + 1).
constexpr size_t kKeptRanges = 8;
static_assert((kKeptRanges & (kKeptRanges - 1)) == 0 && kKeptRanges > kSpacingSlack + 1);
static_assert(kSpacingCandidates <= 32, "a bit of a 32-bit mask a candidate");

// The largest spacing a character may need to be placed: its steps are
// well within the range of long.
constexpr double kLargestNeed = 1e12;

// The codes a choice looks at (those before `end`) and how far off each
// may be.
struct Codes {
  const std::vector<double>& exact;
  size_t end;
  double tolerance;
  double operator[](size_t code) const { return exact[code]; }
};

// Floor and ceiling of a value well within the range of long.
long Floor(double value) {
  const long whole = static_cast<long>(value);
  return whole - (value < static_cast<double>(whole) ? 1 : 0);
}
long Ceiling(double value) {
  const long whole = static_cast<long>(value);
  return whole + (value > static_cast<double>(whole) ? 1 : 0);
}

// 1 / (kPdfSpacingStep * count) for the counts of a usual stretch.
struct PerStepTable {
  double values[kSpacingTableSize] = {};
  PerStepTable() {
    for (size_t count = 1; count < kSpacingTableSize; ++count)
      values[count] = 1 / (kPdfSpacingStep * static_cast<double>(count));
  }
};
const PerStepTable kPerStep;

// The furthest reach from `first` of any spacing on the grid, with
// anything from `owedLow` to `owedHigh` carried to the first: the spacings
// (in steps of kPdfSpacingStep) that keep the codes so far in place form an
// interval, which narrows code by code until it holds no whole step. As
// every rounded step is monotone in what is owed, the reach over a range
// is at least that of each value in it, and with owedLow == owedHigh it is
// exactly that value's.
size_t BestReach(const Codes& exact, size_t first, double owedLow, double owedHigh) {
  double low = -HUGE_VAL, high = HUGE_VAL;
  size_t reach = first;
  for (; reach < exact.end; ++reach) {
    owedLow += exact[reach];
    owedHigh += exact[reach];
    const size_t count = reach - first + 1;
    const double perStep =
        count < kSpacingTableSize ? kPerStep.values[count] : 1 / (kPdfSpacingStep * static_cast<double>(count));
    const double from = std::max(low, (owedLow - exact.tolerance) * perStep);
    const double to = std::min(high, (owedHigh + exact.tolerance) * perStep);
    if (from > to || Floor(to) < Ceiling(from)) break;
    low = from;
    high = to;
  }
  return reach;
}

// Whether BestReach(exact, first, owedLow, owedHigh) >= target, found
// without telling where it stops: the interval of spacings only narrows,
// so the reach is at least the target exactly where the interval over the
// codes before the target still holds a whole step.
bool ReachesAtLeast(const Codes& exact, size_t first, double owedLow, double owedHigh, size_t target) {
  if (target <= first) return true;
  if (target > exact.end) return false;
  double low = -HUGE_VAL, high = HUGE_VAL;
  for (size_t reach = first; reach < target; ++reach) {
    owedLow += exact[reach];
    owedHigh += exact[reach];
    const size_t count = reach - first + 1;
    const double perStep =
        count < kSpacingTableSize ? kPerStep.values[count] : 1 / (kPdfSpacingStep * static_cast<double>(count));
    low = std::max(low, (owedLow - exact.tolerance) * perStep);
    high = std::min(high, (owedHigh + exact.tolerance) * perStep);
  }
  return low <= high && Floor(high) >= Ceiling(low);
}

// The digits a multiple of kPdfSpacingStep is written with: none for 0,
// then by its remainder in steps of a whole unit.
int DigitsOf(long step) {
  if (step == 0) return 0;
  long rest = step % kPdfStepsPerUnit;
  if (rest < 0) rest += kPdfStepsPerUnit;
  return rest == 0 ? 1 : rest % 20 == 0 ? 2 : rest % 2 == 0 ? 3 : 4;
}

// Consecutive candidates [from, to), told by their index.
struct Run {
  long from, to;
  bool Holds(long n) const { return from <= n && n < to; }
};

// The candidates of one own reach: up to two runs, the first of smaller
// steps.
struct Members {
  Run runs[2];
  long Count() const { return (runs[0].to - runs[0].from) + (runs[1].to - runs[1].from); }
  long Smallest() const { return runs[0].from < runs[0].to ? runs[0].from : runs[1].from; }
  long Largest() const { return runs[1].from < runs[1].to ? runs[1].to - 1 : runs[0].to - 1; }
};

// One choice. The candidates are the steps from_ to from_ + count_ - 1,
// told by their index. What a spacing leaves a code off is monotone in the
// step (every rounded operation on the way is), so the candidates that
// keep the codes so far in place are a run of steps, which narrows from
// its ends code by code; the candidates that stop at one code are the ends
// cut off there. What a candidate carries is computed only for those
// looked at, up to the code it is needed for, in the order of operations
// of carrying it code by code.
class SpacingFit {
 public:
  SpacingFit(const Codes& exact, size_t first, double carried) : exact_(exact), first_(first), carried_(carried) {}

  std::optional<long> Choose();

 private:
  double Spacing(long n) const { return static_cast<double>(from_ + n) * kPdfSpacingStep; }
  // What candidate n carries to `code`, which it keeps in place up to.
  double Owed(long n, size_t code) {
    // Most are wanted at the first code or the one after.
    if (code == first_) return carried_;
    if (code == first_ + 1) return carried_ + (exact_[first_] - Spacing(n));
    const uint32_t bit = uint32_t{1} << n;
    if ((started_ & bit) == 0) {
      started_ |= bit;
      owed_[n] = carried_;
      owedAt_[n] = first_;
    }
    double& owed = owed_[n];
    const double spacing = Spacing(n);
    for (size_t& at = owedAt_[n]; at < code; ++at) owed += exact_[at] - spacing;
    return owed;
  }
  size_t Reach();
  Members MembersOf(size_t reach) const;
  bool Better(long a, long b, size_t reach);
  long LeaderOf(const Members& members, size_t reach);
  long WinnerOf(const Members& members, size_t reach, long leader, size_t bound, size_t* next);

  const Codes exact_;
  const size_t first_;
  const double carried_;
  long from_ = 0, count_ = 0;
  // What candidate n carries to code owedAt_[n], where bit n of started_
  // is set.
  uint32_t started_ = 0;
  double owed_[kSpacingCandidates];
  size_t owedAt_[kSpacingCandidates];
  // The run still in place before code k, at (k - first_) % kKeptRanges.
  Run kept_[kKeptRanges];
  size_t end_ = 0;  // the code the runs narrowed to nothing at, or the end
};

// The first n in [low, high) where `holds` (false up to some n, true from
// there on) is true, or high: looked for from the whole part of `guess`
// on, which is seldom more than a candidate off.
template <typename Predicate>
long FirstWhere(long low, long high, double guess, const Predicate& holds) {
  long n = guess <= static_cast<double>(low)    ? low
           : guess >= static_cast<double>(high) ? high
                                                : static_cast<long>(guess);
  if (n == high || holds(n)) {
    while (n > low && holds(n - 1)) --n;
  } else {
    do ++n;
    while (n < high && !holds(n));
  }
  return n;
}

// Narrows the run code by code. Each end is found from where the
// tolerance meets the sum of what the codes so far need, spread over them.
// Returns the longest own reach.
size_t SpacingFit::Reach() {
  long low = 0, high = count_;
  size_t code = first_;
  double needs = carried_;  // what the codes so far need, roughly
  for (; low < high && code < exact_.end; ++code) {
    kept_[(code - first_) % kKeptRanges] = {low, high};
    const double need = exact_[code];
    needs += need;
    const size_t codes = code - first_ + 1;
    const double perStep = codes < kSpacingTableSize ? kPerStep.values[codes] : 1 / (kPdfSpacingStep * codes);
    const double base = static_cast<double>(from_);
    // What the spacing leaves the code off falls as the step rises.
    const auto off = [&](long n) { return Owed(n, code) + need - Spacing(n); };
    // The first candidate not left too far before its place, then the
    // first left too far behind it.
    const double tolerance = exact_.tolerance;
    low = FirstWhere(low, high, (needs - tolerance) * perStep - base + 1, [&](long n) { return off(n) <= tolerance; });
    high = FirstWhere(low, high, (needs + tolerance) * perStep - base + 1, [&](long n) { return off(n) < -tolerance; });
  }
  kept_[(code - first_) % kKeptRanges] = {low, high};
  end_ = code;
  // The last ones left stopped at the code before.
  return low < high ? code : code - 1;
}

// The candidates that keep the codes in place up to `reach` and no further.
Members SpacingFit::MembersOf(size_t reach) const {
  const Run& run = kept_[(reach - first_) % kKeptRanges];
  if (reach == end_) return {{run, {run.to, run.to}}};
  const Run& next = kept_[(reach + 1 - first_) % kKeptRanges];
  return {{{run.from, next.from}, {next.to, run.to}}};
}

// Whether candidate a goes before candidate b of the same own reach: the
// one written shorter, then the one that leaves less owed, then the
// smaller step.
bool SpacingFit::Better(long a, long b, size_t reach) {
  const int digitsA = DigitsOf(from_ + a), digitsB = DigitsOf(from_ + b);
  if (digitsA != digitsB) return digitsA < digitsB;
  const double owedA = std::fabs(Owed(a, reach)), owedB = std::fabs(Owed(b, reach));
  if (owedA != owedB) return owedA < owedB;
  return a < b;
}

// The first of `members` by Better. Those written with the fewest digits
// are the multiples of the coarsest unit any of them is a multiple of;
// of those, in rising steps, the owed falls, so the least owed is the last
// positive one or the first that is not.
long SpacingFit::LeaderOf(const Members& members, size_t reach) {
  const long zero = -from_;
  if (members.runs[0].Holds(zero) || members.runs[1].Holds(zero)) return zero;
  // Every unit divides a whole unit's steps, so a run's first multiple of
  // each follows from the remainder of its first step by a whole unit, with
  // no division by a variable.
  long rests[2];
  for (size_t r = 0; r < 2; ++r) {
    rests[r] = (from_ + members.runs[r].from) % kPdfStepsPerUnit;
    if (rests[r] < 0) rests[r] += kPdfStepsPerUnit;
  }
  long unit = 1;
  long firsts[2] = {members.runs[0].from, members.runs[1].from};
  for (const long coarser : {kPdfStepsPerUnit, 20L, 2L}) {
    long at[2];
    for (size_t r = 0; r < 2; ++r) {
      const long off = rests[r] % coarser;
      at[r] = off == 0 ? members.runs[r].from : members.runs[r].from + coarser - off;
    }
    if (at[0] < members.runs[0].to || at[1] < members.runs[1].to) {
      unit = coarser;
      firsts[0] = at[0];
      firsts[1] = at[1];
      break;
    }
  }
  long leader = -1;
  double least = HUGE_VAL;
  for (size_t r = 0; r < 2; ++r) {
    for (long n = firsts[r]; n < members.runs[r].to; n += unit) {
      const double owed = Owed(n, reach);
      if (std::fabs(owed) < least) {
        least = std::fabs(owed);
        leader = n;
      }
      if (owed <= 0) return leader;
    }
  }
  return leader;
}

// The member whose next spacing reaches furthest, of equal look-aheads the
// first by Better, with its look-ahead in *next. The others are looked at
// only where `bound` says one of them could go further than the leader,
// and then first only as far as they would need to reach to win.
long SpacingFit::WinnerOf(const Members& members, size_t reach, long leader, size_t bound, size_t* next) {
  const double leaderOwed = Owed(leader, reach);
  // The leader reaches no further than the bound, and often that far.
  if (ReachesAtLeast(exact_, reach, leaderOwed, leaderOwed, bound)) {
    *next = bound;
    return leader;
  }
  long winner = leader;
  size_t winnerNext = BestReach(exact_, reach, leaderOwed, leaderOwed);
  const auto consider = [&](long n) {
    if (n == leader) return;
    const double owed = Owed(n, reach);
    // Only the leader goes before every other member by Better.
    const bool before = winner != leader && Better(n, winner, reach);
    if (!ReachesAtLeast(exact_, reach, owed, owed, before ? winnerNext : winnerNext + 1)) return;
    winner = n;
    winnerNext = BestReach(exact_, reach, owed, owed);
  };
  // The members on either side of the leader are first bounded together
  // (what they owe falls as the step rises): most of the time none of
  // them can beat the leader.
  const auto considerRange = [&](const auto& self, long from, long to) -> void {
    if (from >= to) return;
    if (to - from == 1) return consider(from);
    const size_t least = winner == leader ? winnerNext + 1 : winnerNext;
    if (!ReachesAtLeast(exact_, reach, Owed(to - 1, reach), Owed(from, reach), least)) return;
    const long middle = from + (to - from) / 2;
    self(self, from, middle);
    self(self, middle, to);
  };
  for (const Run& run : members.runs) {
    if (run.Holds(leader)) {
      considerRange(considerRange, run.from, leader);
      considerRange(considerRange, leader + 1, run.to);
    } else {
      considerRange(considerRange, run.from, run.to);
    }
  }
  *next = winnerNext;
  return winner;
}

// The look-ahead is the costly part: it is computed for the leader of
// each own reach (the first by Better), and for the others only where a
// bound on theirs (the look-ahead over the owed of all the candidates of
// that reach, which spans from the largest step's to the smallest's) says
// they could still win.
std::optional<long> SpacingFit::Choose() {
  const double needed = exact_[first_] + carried_;
  if (!(std::fabs(needed) <= kLargestNeed)) return std::nullopt;
  from_ = Ceiling((needed - exact_.tolerance) / kPdfSpacingStep);
  const long to = Floor((needed + exact_.tolerance) / kPdfSpacingStep);
  count_ = std::min(to - from_ + 1, kSpacingCandidates);
  if (count_ <= 0) return std::nullopt;
  const size_t longest = Reach();
  // A spacing that stops well short of the longest rarely leads further,
  // so only the own reaches from longest - kSpacingSlack on are looked at,
  // the longest first: a shorter one wins only by a longer look-ahead.
  std::optional<long> best;
  size_t bestNext = 0;
  for (size_t shorter = 0; shorter <= kSpacingSlack && longest >= first_ + shorter; ++shorter) {
    const size_t reach = longest - shorter;
    const Members members = MembersOf(reach);
    if (members.Count() == 0) continue;
    const long leader = LeaderOf(members, reach);
    // Nothing reaches further, and no look-ahead is left.
    if (reach >= exact_.end) return from_ + leader;
    // Of a single member, the bound is its own look-ahead.
    const size_t bound = BestReach(exact_, reach, Owed(members.Largest(), reach), Owed(members.Smallest(), reach));
    if (best && bound <= bestNext) continue;
    size_t next = 0;
    const long winner = WinnerOf(members, reach, leader, bound, &next);
    if (!best || next > bestNext) {
      best = from_ + winner;
      bestNext = next;
    }
  }
  return best;
}

}  // namespace

std::optional<long> ChoosePdfCharSpacing(const std::vector<double>& exact, size_t first, size_t end, double carried,
                                         double tolerance) {
  end = std::min(end, exact.size());
  if (first >= end || !(tolerance >= 0 && tolerance <= kPdfSpacingTolerance)) return std::nullopt;
  return SpacingFit(Codes{exact, end, tolerance}, first, carried).Choose();
}
