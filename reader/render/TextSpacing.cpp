// Respacing a text run to its recorded width.
#include "reader/render/TextSpacing.h"

#include <cstdlib>

#include "platform/base/codepage.h"

namespace {

// The share of each space and the spreading of the remainder, by the
// accumulator that adds one unit every `spaces` / |remainder| spaces.
class SpaceShare {
 public:
  // `spaces` must not be 0, which the callers check. Starting the accumulator near half puts the
  // odd units inside the run: diff 7 over 3 spaces adds 2, 3, 2.
  SpaceShare(int diff, int spaces, int cap)
      : share_(diff / spaces < cap ? diff / spaces : cap),
        remainder_(cap < diff / spaces ? 0 : diff % spaces),
        spaces_(spaces),
        acc_(spaces / 2 + 1) {}

  int Widen(int width) {
    int w = width + share_;
    if (acc_ - std::abs(remainder_) <= 0) {
      w += remainder_ > 0 ? 1 : -1;
      acc_ += spaces_;
    }
    acc_ -= std::abs(remainder_);
    return w < 0 ? 1 : w;
  }

 private:
  int share_;
  int remainder_;
  int spaces_;
  int acc_;
};

}  // namespace

// `spaces` must be the number of spaces the loop will meet, or the amounts added do not sum to
// diff.
void DistributeToSpaces(LPCSTR text, int count, int* widths, int diff, int spaces, int cap, BOOL doubleByte) {
  if (spaces <= 0 || count <= 0) return;
  SpaceShare share(diff, spaces, cap);
  for (int i = 0; i < count; ++i) {
    const BYTE c = static_cast<BYTE>(text[i]);
    // `widths` is indexed by byte, so a pair takes two entries, and both stay unchanged.
    if (doubleByte && IsDBCSLeadByte(c) && i + 1 < count) {
      ++i;
      continue;
    }
    if (c == ' ') widths[i] = share.Widen(widths[i]);
  }
}

void DistributeToWideSpaces(const WORD* text, int count, int* widths, int diff, int spaces, int cap, WORD space) {
  if (spaces <= 0 || count <= 0) return;
  SpaceShare share(diff, spaces, cap);
  for (int i = 0; i < count; ++i) {
    if (text[i] == space) widths[i] = share.Widen(widths[i]);
  }
}

// Division truncates toward zero, so share and remainder carry the sign of diff: -5 over 3 widths
// is a share of -1 and a remainder of -2, added as -2, -1, -2.
void DistributeToAll(int* widths, int count, int diff) {
  if (count <= 0) return;
  const int share = diff / count;
  const int remainder = diff % count;
  int acc = count / 2 + 1;
  for (int i = 0; i < count; ++i) {
    acc -= std::abs(remainder);
    widths[i] += share;
    if (acc <= 0) {
      widths[i] += remainder > 0 ? 1 : -1;
      acc += count;
    }
  }
}
