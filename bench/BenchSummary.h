// The line every benchmark ends with, the one `make bench` shows for it:
//
//   <program>: <figure> (goal: <goal>) PASS|FAIL
//
// A benchmark prints whatever detail it likes before it, prints this as its
// last line of standard output, and exits with the code Summary returns
// (0 when the goal is met, 1 when not; other failures exit with 1 too,
// without the line).
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline int Summary(const char* program, const std::string& figure, const std::string& goal, bool met) {
  std::printf("%s: %s (goal: %s) %s\n", program, figure.c_str(), goal.c_str(), met ? "PASS" : "FAIL");
  std::fflush(stdout);
  return met ? 0 : 1;
}

// The median of the rounds' figures (the upper one of an even count).
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One round of two sides that take turns going first: `first` goes first
// in even rounds, `second` in odd ones.
template <typename First, typename Second>
void Alternate(int round, const First& first, const Second& second) {
  if (round % 2) {
    second();
    first();
  } else {
    first();
    second();
  }
}

// A ratio as the summaries show it: "0.87x".
inline std::string Times(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", ratio);
  return text;
}

}  // namespace bench
