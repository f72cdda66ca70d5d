#include "pdf/writer/PdfCharSpacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

namespace vqxtest {
namespace {

// The choice as its rule reads, candidate by candidate: every multiple of
// the step that places the first code within the tolerance, its own reach
// (what it leaves each code off carried to the next), and how far one
// spacing on the grid could then keep the following codes in place (some
// whole step k that keeps every stretch of c codes within the tolerance),
// tried for every k that could do it.
size_t LookAhead(const std::vector<double>& exact, size_t from, double owed, double tolerance) {
  size_t best = from;
  const double first = owed + (from < exact.size() ? exact[from] : 0);
  const long centre = std::lround(first / kPdfSpacingStep);
  for (long k = centre - 30; k <= centre + 30; ++k) {
    double sum = owed;
    size_t code = from;
    for (; code < exact.size(); ++code) {
      sum += exact[code];
      const double perStep = 1 / (kPdfSpacingStep * static_cast<double>(code - from + 1));
      const double low = (sum - tolerance) * perStep, high = (sum + tolerance) * perStep;
      if (!(low <= static_cast<double>(k) && static_cast<double>(k) <= high)) break;
    }
    best = std::max(best, code);
  }
  return best;
}

int Digits(long step) {
  if (step == 0) return 0;
  const long rest = (step % kPdfStepsPerUnit + kPdfStepsPerUnit) % kPdfStepsPerUnit;
  return rest == 0 ? 1 : rest % 20 == 0 ? 2 : rest % 2 == 0 ? 3 : 4;
}

std::optional<long> ChosenByRule(const std::vector<double>& exact, size_t first, double carried,
                                 double tolerance = kPdfSpacingTolerance) {
  const double needed = exact[first] + carried;
  const long from = std::lround(std::ceil((needed - tolerance) / kPdfSpacingStep));
  const long to = std::lround(std::floor((needed + tolerance) / kPdfSpacingStep));
  struct Candidate {
    long step;
    size_t reach;
    double owed;
  };
  std::vector<Candidate> candidates;
  for (long step = from; step <= to; ++step) {
    const double spacing = static_cast<double>(step) * kPdfSpacingStep;
    double owed = carried;
    size_t code = first;
    for (; code < exact.size(); ++code) {
      const double off = owed + exact[code] - spacing;
      if (off > tolerance || off < -tolerance) break;
      owed += exact[code] - spacing;
    }
    candidates.push_back({step, code, owed});
  }
  if (candidates.empty()) return std::nullopt;
  size_t longest = 0;
  for (const Candidate& c : candidates) longest = std::max(longest, c.reach);
  // The best by: look-ahead, own reach, digits, owed, step.
  const auto key = [&](const Candidate& c) {
    return std::make_tuple(-static_cast<long>(LookAhead(exact, c.reach, c.owed, tolerance)),
                           -static_cast<long>(c.reach), Digits(c.step), std::fabs(c.owed), c.step);
  };
  std::optional<Candidate> best;
  for (const Candidate& c : candidates) {
    if (c.reach + 3 < longest) continue;
    if (!best || key(c) < key(*best)) best = c;
  }
  return best->step;
}

// What a run of codes needs, of several shapes: a proportional font set at
// a fixed pitch, codes that need nearly the same, the same, or alternately
// a little more and less, thousandths, halves of a step (where candidates
// tie), and spacings far from zero.
std::vector<double> RunOfShape(int shape, size_t length, std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(-1, 1);
  const double base = unit(random) * 4;
  std::vector<double> exact(length);
  for (size_t n = 0; n < length; ++n) {
    switch (shape) {
      case 0:
        exact[n] = 6.72 - 12 * (0.3 + 0.35 * (1 + unit(random)));
        break;
      case 1:
        exact[n] = base + unit(random) * 0.05;
        break;
      case 2:
        exact[n] = base + unit(random) * 0.2;
        break;
      case 3:
        exact[n] = base;
        break;
      case 4:
        exact[n] = base + (n % 2 ? 0.03 : -0.02) + unit(random) * 0.005;
        break;
      case 5:
        exact[n] = std::round((base + unit(random) * 0.1) * 1000) / 1000;
        break;
      case 6:
        exact[n] = std::round(unit(random) * 100) * kPdfSpacingStep / 2;
        break;
      default:
        exact[n] = unit(random) * 30000;
        break;
    }
  }
  return exact;
}

TEST(PdfCharSpacingTest, ChoosesWhatTheRuleChoosesForEveryCandidate) {
  std::mt19937_64 random(20261217);
  std::uniform_real_distribution<double> owed(-kPdfSpacingTolerance, kPdfSpacingTolerance);
  for (int shape = 0; shape <= 7; ++shape) {
    for (int run = 0; run < 150; ++run) {
      const std::vector<double> exact = RunOfShape(shape, 1 + random() % 40, random);
      for (size_t first = 0; first < exact.size(); ++first) {
        for (const double carried : {0.0, owed(random), std::round(owed(random) * 200) / 200}) {
          ASSERT_EQ(ChoosePdfCharSpacing(exact, first, carried), ChosenByRule(exact, first, carried))
              << "shape " << shape << ", run " << run << ", code " << first << ", carried " << carried;
        }
      }
    }
  }
}

// Codes from `end` on are not looked at, and a tolerance below the usual
// narrows every step of the rule alike.
TEST(PdfCharSpacingTest, LooksNoFurtherThanTheEndWithinTheToleranceGiven) {
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> owed(-kPdfSpacingTolerance, kPdfSpacingTolerance);
  for (int shape = 0; shape <= 7; ++shape) {
    for (int run = 0; run < 60; ++run) {
      const std::vector<double> exact = RunOfShape(shape, 1 + random() % 40, random);
      for (size_t first = 0; first < exact.size(); ++first) {
        const size_t end = first + 1 + random() % (exact.size() - first);
        const std::vector<double> seen(exact.begin(), exact.begin() + static_cast<long>(end));
        for (const double tolerance : {kPdfSpacingTolerance, 0.045, 0.02}) {
          const double carried = owed(random) * tolerance / kPdfSpacingTolerance;
          ASSERT_EQ(ChoosePdfCharSpacing(exact, first, end, carried, tolerance),
                    ChosenByRule(seen, first, carried, tolerance))
              << "shape " << shape << ", run " << run << ", code " << first << ", end " << end << ", tolerance "
              << tolerance;
        }
      }
    }
  }
  EXPECT_EQ(ChoosePdfCharSpacing({0.0, 0.0}, 2, 2, 0), std::nullopt);
  EXPECT_EQ(ChoosePdfCharSpacing({0.0, 0.0}, 0, 2, 0, 0.06), std::nullopt);
}

TEST(PdfCharSpacingTest, PrefersTheSpacingThatKeepsTheWholeRunThenTheShortestNumber) {
  struct Case {
    std::vector<double> exact;
    double carried;
    long step;
  };
  const Case cases[] = {
      // 0.12 keeps all ten in place (0.1 only the first two); 0.125 too,
      // but is written with a digit more.
      {std::vector<double>(10, 0.123), 0, 24},
      // Exactly on the grid: nothing is owed.
      {std::vector<double>(5, -1.25), 0, -250},
      // Near zero the spacing 0 is written shortest.
      {{0.004, -0.003, 0.002}, 0, 0},
      // What is carried counts with the first code.
      {{0.98, 1.0, 1.0}, 0.02, 200},
  };
  for (const Case& c : cases) EXPECT_EQ(ChoosePdfCharSpacing(c.exact, 0, c.carried), c.step) << c.exact[0];
}

}  // namespace
}  // namespace vqxtest
