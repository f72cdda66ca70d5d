// CMetricsDC: a device context that keeps the text metrics of the font
// last selected through it at hand, for measuring text (CScreenDC.h: one on
// the screen's DC).
//
// Selecting a font through SelectObject (also through a CDC pointer, as it
// is virtual) rereads the metrics and the line height (tmHeight +
// tmExternalLeading); callers may overwrite the cached metrics (the PDF
// fonts set their first and last character). One thread at a time.
#pragma once

#include "platform/base/memory.h"
#include "platform/mfc/cdc.h"
#include "support/base/MallocPtr.h"

// An OUTLINETEXTMETRIC block of the size the font asks for (its names
// follow the structure); freed by the pointer that holds it.
using OutlineMetricsPtr = MallocPtr<OUTLINETEXTMETRIC>;

class CMetricsDC : public CDC {
 public:
  CMetricsDC();
  ~CMetricsDC() override;

  // Selects the object and rereads the metrics of the font then selected;
  // the object it replaced, null on failure (the metrics stay).
  HGDIOBJ SelectObject(HGDIOBJ object) override;
  // The advance of one character code of the selected font, in logical
  // units (GetCharWidth); 0 when it cannot be measured.
  int CharWidth(UINT code) const;
  // The selected font's OUTLINETEXTMETRIC in a new zeroed block of the size
  // the font asks for, otmSize set; null for a font without outline
  // metrics or when memory cannot be had.
  [[nodiscard]] OutlineMetricsPtr NewOutlineMetrics() const;
  // Rereads the metrics of the font selected now (a CScreenDC after it
  // took its DC).
  void ReadMetrics();

  TEXTMETRIC textMetrics;
  int lineHeight = 0;
};
