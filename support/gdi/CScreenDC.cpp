// CScreenDC: the screen's DC for measuring.
#include "support/gdi/CScreenDC.h"

#include "platform/gdi/dc.h"

CScreenDC::CScreenDC() {
  if (Attach(GetDC(nullptr))) ReadMetrics();
}

CScreenDC::~CScreenDC() {
  if (m_hDC) ReleaseDC(nullptr, Detach());
}
