// Points of path subpaths as the back ends use them: widening a subpath's
// SPoints to POINTs and merging collinear points of polylines.
#pragma once

#include "formats/spool/VqPath.h"
#include "platform/base/types.h"

// Widens the subpath's points into `out`, which holds pointCount POINTs.
void WidenSubpathPoints(const VqSubpath& subpath, POINT* out);

// Drops repeated points and the inner points of horizontal and vertical
// runs that keep their direction; returns the new count. `out` (may be null
// to count only) may be `points` itself. A run that starts at a corner
// stays whole.
int MergeCollinearPoints(const POINT* points, int n, POINT* out);
