// The figures of the GDI shapes (rectangle, rounded rectangle, ellipse,
// arc, chord, pie) in device coordinates, by the pixel rules of drawing.h.
#pragma once

#include "platform/gdi/dc/device_context.h"

namespace platform {

enum class ShapeKind { Rectangle, RoundRect, Ellipse, Arc, ArcTo, Chord, Pie };

// Builds the figure of a shape with logical bounding box `box`, radial
// points `start` and `end` (arcs, chords, pies) and corner ellipse size
// `corner` (rounded rectangles). Closed shapes end with PT_CLOSEFIGURE.
// *arcEnd receives the logical end point of an arc.
void BuildShape(const DeviceContext& dc, ShapeKind kind, RECT box, POINT start, POINT end, SIZE corner,
                PathData* figure, POINT* arcEnd);

// Appends an elliptical arc of centre (cx, cy) and radii rx, ry from
// parameter angle `from` over `sweep` radians (positive: counter-clockwise
// on a y-down surface) as Béziers; with `move` it starts a figure there.
void AppendArc(PathData* figure, double cx, double cy, double rx, double ry, double from, double sweep, bool move);

}  // namespace platform
