// The standard resolutions.
#include "support/system/paper/Resolutions.h"

namespace {

// Keeps the standard resolutions in a table that is read by clamped index or searched by value;
// the search stops early, so the table must stay in ascending order.
constexpr int kStdResolutions[kStdResolutionCount] = {150, 300, 360, 600, 720, 1200, 1440};
constexpr int kDefaultResolution = 300;

}  // namespace

int GetStdResolution(int index) {
  if (index < 0) index = 0;
  if (index >= kStdResolutionCount) index = kStdResolutionCount - 1;
  return kStdResolutions[index];
}

int GetDefaultResolution() { return kDefaultResolution; }

int FindStdResolution(int dpi, int* insertPosition) {
  if (insertPosition) *insertPosition = -1;
  for (int i = 0; i < kStdResolutionCount; ++i) {
    if (kStdResolutions[i] == dpi) return i;
    // The first larger entry ends the search: 400 stops at 600, giving position 3 and the result
    // -1.
    if (kStdResolutions[i] > dpi) {
      if (insertPosition) *insertPosition = i;
      return -1;
    }
  }
  return -1;
}
