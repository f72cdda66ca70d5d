// The engine's font object: one realization of a GDI font at a size and
// angle on a device (FONTOBJ), with the font's metrics (FONTOBJ_pifi), its
// notional-to-device transform (FONTOBJ_pxoGetXform) and its TrueType file
// (FONTOBJ_pvTrueTypeFontFile).
//
// The transform maps font units, y down, to device pixels: an upright
// font at an em of E pixels and U units per em is a scale by E / U on both
// axes (eM22 positive), so the point (0, -U) becomes (0, -E), the em
// pointing up the page. An escapement of a (counter-clockwise) turns it;
// a width other than the font's own widens x.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ddi/internal/engine_xform.h"
#include "platform/ddi/winddi.h"
#include "platform/gdi/text/font_face.h"

namespace platform::ddi {

class EngineFont : public FONTOBJ {
 public:
  // `simulations` FO_SIM_BOLD / FO_SIM_ITALIC; `dpi` the device's.
  EngineFont(std::shared_ptr<FontFace> face, const LOGFONTW& logFont, double emPixels, double xScale, double angle,
             FLONG simulations, LONG dpi);
  EngineFont(const EngineFont&) = delete;
  EngineFont& operator=(const EngineFont&) = delete;

  IFIMETRICS* Metrics() { return reinterpret_cast<IFIMETRICS*>(ifi_.data()); }
  EngineXform* Xform() { return &xform_; }
  // The font file, read once; null when the face has no sfnt data.
  PVOID File(ULONG* size);
  const FontFace& Face() const { return *face_; }
  double EmPixels() const { return emPixels_; }
  double XScale() const { return xScale_; }
  double Angle() const { return angle_; }

 private:
  void BuildMetrics(const LOGFONTW& logFont);

  std::shared_ptr<FontFace> face_;
  double emPixels_, xScale_, angle_;
  std::vector<BYTE> ifi_;
  EngineXform xform_;
  std::vector<BYTE> file_;
  bool fileRead_ = false;
};

inline EngineFont* FontOf(FONTOBJ* pfo) { return static_cast<EngineFont*>(pfo); }

}  // namespace platform::ddi
