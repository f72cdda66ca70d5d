// The points of a path in device coordinates, with the point types of
// GetPath (PT_MOVETO, PT_LINETO, PT_BEZIERTO, or'ed with PT_CLOSEFIGURE
// on a figure's last point).
#pragma once

#include <vector>

#include "platform/base/types.h"

namespace platform {

struct PathData {
  std::vector<double> x;
  std::vector<double> y;
  std::vector<BYTE> types;
  void Clear() {
    x.clear();
    y.clear();
    types.clear();
  }
  void Add(double px, double py, BYTE type) {
    x.push_back(px);
    y.push_back(py);
    types.push_back(type);
  }
  size_t Size() const { return types.size(); }
};

}  // namespace platform
