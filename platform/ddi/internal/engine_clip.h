// The engine's clip object: the visible part of the page for one drawing
// call, as disjoint rectangles (CLIPOBJ_cEnumStart, CLIPOBJ_bEnum,
// CLIPOBJ_ppoGetPath).
//
// Complexity: DC_TRIVIAL when nothing but the page clips and the drawing
// lies inside the page, DC_RECT for one rectangle, DC_COMPLEX otherwise
// (FC_RECT4 for up to four rectangles). Rectangles are in device pixels,
// right and bottom excluded.
#pragma once

#include <vector>

#include "platform/ddi/winddi.h"

namespace platform::ddi {

class EngineClip : public CLIPOBJ {
 public:
  // `rects` the visible rectangles (banded, top to bottom and left to right);
  // `pageOnly` when only the page clips; `drawing` the bounds of the call.
  EngineClip(std::vector<RECTL> rects, bool pageOnly, const RECTL& page, const RECTL& drawing);
  // An empty clip, to be given its rectangles by Assign.
  EngineClip() : CLIPOBJ{} {}

  // Makes this the clip of another call, as the constructor would (a new
  // iUniq too), keeping the storage of the last one: a device reuses one
  // clip object for all its calls.
  void Assign(const RECTL* rects, size_t count, bool pageOnly, const RECTL& page, const RECTL& drawing);

  bool Empty() const { return rects_.empty(); }
  ULONG EnumStart(BOOL all, ULONG direction, ULONG limit);
  BOOL Enum(ULONG bytes, ENUMRECTS* out);
  const std::vector<RECTL>& Rects() const { return rects_; }

 private:
  std::vector<RECTL> rects_;
  std::vector<RECTL> order_;  // in the order of the enumeration, when sorted_
  bool sorted_ = false;       // else rects_ is enumerated as it stands
  size_t next_ = 0;

  void Describe(bool pageOnly, const RECTL& page, const RECTL& drawing);
};

inline EngineClip* ClipOf(CLIPOBJ* pco) { return static_cast<EngineClip*>(pco); }

}  // namespace platform::ddi
