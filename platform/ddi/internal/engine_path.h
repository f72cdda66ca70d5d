// The engine's path object: the figures of a GDI path in 28.4 device
// coordinates, enumerated as PATHDATA records (PATHOBJ_vEnumStart,
// PATHOBJ_bEnum, PATHOBJ_vGetBounds).
//
// Each figure is one sub-path; a record holds either lines or Béziers, so
// a figure that mixes them comes as several records, the begin flag on
// the first and the end (and close) flags on the last. A record holds at
// most the chunk limit of points (a Bézier record whole curves), as an
// engine may split long sub-paths; a record after the first continues from
// the last point of the one before and does not repeat it.
#pragma once

#include <vector>

#include "platform/ddi/winddi.h"
#include "platform/gdi/drawing/path_data.h"

namespace platform::ddi {

class EnginePath : public PATHOBJ {
 public:
  EnginePath() : PATHOBJ{} {}
  // From a GDI path (device pixels, PT_* types); figures without a line
  // or curve are kept as single points.
  static EnginePath FromPathData(const PathData& path);
  // A closed rectangle (right and bottom as given) as a figure of its own.
  void AddRectangle(const RECTL& rect);

  void EnumStart() { next_ = 0; }
  BOOL Enum(PATHDATA* out);
  RECTFX Bounds() const;
  // Back to a GDI path (device pixels), for the engine's own drawing.
  PathData ToPathData() const;
  // Points per record at most (test seam: the engine's default is large
  // enough to keep every sub-path in one record).
  static void SetChunkLimit(ULONG points);
  static constexpr ULONG kDefaultChunkLimit = 4096;

 private:
  struct Record {
    FLONG flags = 0;
    size_t first = 0;
    ULONG count = 0;
  };
  void AddRun(const std::vector<POINTFIX>& points, bool bezier, bool beginsFigure);
  void Finish();

  std::vector<POINTFIX> points_;
  std::vector<Record> records_;
  size_t next_ = 0;
};

inline EnginePath* PathOf(PATHOBJ* ppo) { return static_cast<EnginePath*>(ppo); }

}  // namespace platform::ddi
