// The choice of the character spacing (the operand of "Tc") that keeps a
// run of single-byte codes where the recorded job placed them.
//
// Spacings are multiples of kPdfSpacingStep, in unscaled text space units;
// a character counts as in place when it is within kPdfSpacingTolerance of
// where the job put it. Pure computation: re-entrant, no allocation.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// A character spacing that differs from the written one by no more than
// this is not written.
constexpr double kPdfSpacingTolerance = 0.05;
// Spacings are chosen from the multiples of this, so a spacing is a whole
// number of steps, kPdfStepsPerUnit to the unit.
constexpr double kPdfSpacingStep = 0.005;
constexpr long kPdfStepsPerUnit = 200;

// The spacing for the codes from `first` up to `end`, each with the
// spacing it needs alone in `exact` (`first` < end <= exact.size()) and
// `carried` owed to the first: of the multiples of kPdfSpacingStep that
// place the first within `tolerance` (at most kPdfSpacingTolerance), the
// one after which the next spacing can reach furthest, then the one that
// reaches furthest itself, then the one written with the fewest digits,
// then the one that leaves the least owed, then the smaller. The codes a
// spacing keeps in place are those up to the first it leaves further off
// than the tolerance, what it leaves each one off carried to the next;
// spacings that stop more than three codes short of the longest are not
// looked at further. Codes from `end` on are not looked at.
//
// Returns the spacing in steps; nothing only where no multiple places the
// first within the tolerance (an `exact` or `carried` beyond the range of
// long steps) or the arguments are out of range.
[[nodiscard]] std::optional<long> ChoosePdfCharSpacing(const std::vector<double>& exact, size_t first, size_t end,
                                                       double carried, double tolerance = kPdfSpacingTolerance);
// The same for every code from `first` on, within kPdfSpacingTolerance.
[[nodiscard]] inline std::optional<long> ChoosePdfCharSpacing(const std::vector<double>& exact, size_t first,
                                                              double carried) {
  return ChoosePdfCharSpacing(exact, first, exact.size(), carried);
}
