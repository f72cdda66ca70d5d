// For fuzz targets that measure text: fontconfig keeps a little memory the
// first time it reads its configuration, which the leak checker would take
// for a leak of the first input. Reading it once at start-up, out of the
// checker's sight, keeps it out of every run.
#pragma once

#include <sanitizer/lsan_interface.h>

#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_metrics.h"

inline void LoadFontConfigurationOnce() {
  __lsan_disable();
  HDC dc = GetDC(nullptr);
  LOGFONTA font{};
  font.lfHeight = 20;
  HGDIOBJ old = SelectObject(dc, CreateFontIndirectA(&font));
  TEXTMETRICA metrics;
  (void)GetTextMetricsA(dc, &metrics);  // only the font's loading matters here
  DeleteObject(SelectObject(dc, old));
  ReleaseDC(nullptr, dc);
  __lsan_enable();
}
