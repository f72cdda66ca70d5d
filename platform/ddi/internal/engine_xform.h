// The engine's transform object: a world-to-device map (geometric pens) or
// a font's notional-to-device map, as XFORML (row vectors:
// x' = x eM11 + y eM21 + eDx, y' = x eM12 + y eM22 + eDy).
#pragma once

#include "platform/ddi/winddi.h"

namespace platform::ddi {

class EngineXform : public XFORMOBJ {
 public:
  explicit EngineXform(const XFORML& m) : XFORMOBJ{}, matrix(m) {}
  ULONG Complexity() const;
  BOOL Apply(ULONG mode, ULONG count, const void* in, void* out) const;

  XFORML matrix;
};

inline EngineXform* XformOf(XFORMOBJ* pxo) { return static_cast<EngineXform*>(pxo); }

}  // namespace platform::ddi
