// The engine's colour translation: a source's pixel values to the device's
// colours, which for this engine's devices are COLORREFs (0x00BBGGRR, the
// driver's PAL_RGB palette).
//
// Indexed sources translate through a table (the DIB's colour table as
// device colours, XO_TABLE); 24 and 32-bit sources hold blue in their low
// byte (PAL_BGR) or red (PAL_RGB); 16-bit sources their channel masks
// (PAL_BITFIELDS, 5-5-5 by default).
#pragma once

#include <vector>

#include "platform/ddi/winddi.h"

namespace platform::ddi {

class EngineXlate : public XLATEOBJ {
 public:
  static EngineXlate Table(std::vector<ULONG> colours);
  // PAL_RGB, PAL_BGR.
  static EngineXlate Direct(USHORT sourceType);
  static EngineXlate BitFields(FLONG red, FLONG green, FLONG blue);

  EngineXlate(const EngineXlate& other) : XLATEOBJ(other), table_(other.table_) {
    pulXlate = table_.data();
    for (int i = 0; i < 3; ++i) masks_[i] = other.masks_[i];
  }
  EngineXlate& operator=(const EngineXlate&) = delete;

  ULONG Translate(ULONG value) const;
  ULONG Palette(ULONG which, ULONG count, ULONG* out) const;

 private:
  EngineXlate() : XLATEOBJ{} {}
  std::vector<ULONG> table_;
  FLONG masks_[3] = {0, 0, 0};
};

inline EngineXlate* XlateOf(XLATEOBJ* pxlo) { return static_cast<EngineXlate*>(pxlo); }

}  // namespace platform::ddi
