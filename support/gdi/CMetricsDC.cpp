// CMetricsDC: measuring on a device context.
#include "support/gdi/CMetricsDC.h"

#include <cstdlib>
#include <cstring>

#include "platform/gdi/font.h"

// The class gives textMetrics no initial value, so it is zeroed here and reads as zeros until a
// read succeeds.
CMetricsDC::CMetricsDC() { std::memset(&textMetrics, 0, sizeof textMetrics); }

CMetricsDC::~CMetricsDC() = default;

HGDIOBJ CMetricsDC::SelectObject(HGDIOBJ object) {
  HGDIOBJ previous = CDC::SelectObject(object);
  // Any successful selection, of a pen or brush as well, rereads the metrics, so values a caller
  // wrote into textMetrics are lost then.
  if (previous) ReadMetrics();
  return previous;
}

void CMetricsDC::ReadMetrics() {
  // A failed read returns before lineHeight is touched, so it keeps its last value, or 0 at the
  // start.
  if (!GetTextMetrics(&textMetrics)) return;
  lineHeight = textMetrics.tmHeight + textMetrics.tmExternalLeading;
}

int CMetricsDC::CharWidth(UINT code) const {
  int width = 0;
#ifdef UNICODE
  return GetCharWidthW(m_hDC, code, code, &width) ? width : 0;
#else
  return GetCharWidthA(m_hDC, code, code, &width) ? width : 0;
#endif
}

OutlineMetricsPtr CMetricsDC::NewOutlineMetrics() const {
  const UINT size = GetOutlineTextMetrics(0, static_cast<OUTLINETEXTMETRIC*>(nullptr));
  if (size < sizeof(OUTLINETEXTMETRIC)) return nullptr;
  OutlineMetricsPtr metrics(static_cast<OUTLINETEXTMETRIC*>(std::calloc(1, size)));
  if (!metrics) return nullptr;
  metrics->otmSize = size;
  if (GetOutlineTextMetrics(size, metrics.get()) == 0) return nullptr;
  return metrics;
}
