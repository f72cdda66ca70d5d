// CScreenDC: a CMetricsDC on the screen's DC, held from construction to
// destruction; make one on the stack around a measurement.
#pragma once

#include "support/gdi/CMetricsDC.h"

class CScreenDC : public CMetricsDC {
 public:
  // Takes the screen's DC and reads the metrics of its font; without a DC
  // the object stays detached (its measurements fail).
  CScreenDC();
  ~CScreenDC() override;
};
