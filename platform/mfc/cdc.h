// CDC: the class-library wrapper of a device context, as far as the
// system's code uses it: attaching a handle, selecting a font through a
// virtual operation (so that a subclass sees every selection), and the
// font measurements. A CDC that still holds its handle when destroyed
// deletes it as a memory DC; wrappers of other DCs detach first. One
// thread at a time.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/outline_metrics.h"
#include "platform/gdi/text_metrics.h"

class CDC {
 public:
  CDC() = default;
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // FALSE for a null handle or when one is attached already.
  BOOL Attach(HDC hdc);
  HDC Detach();
  HDC GetSafeHdc() const { return m_hDC; }
  // A memory DC compatible with `dc` (null: the screen); FALSE when one is
  // attached already or the DC cannot be made.
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();

  // Selects a GDI object (a font); the object it replaces, null on failure.
  virtual HGDIOBJ SelectObject(HGDIOBJ object);

  BOOL GetTextMetrics(TEXTMETRICA* metrics) const { return GetTextMetricsA(m_hDC, metrics); }
  BOOL GetTextMetrics(TEXTMETRICW* metrics) const { return GetTextMetricsW(m_hDC, metrics); }
  UINT GetOutlineTextMetrics(UINT size, OUTLINETEXTMETRICA* metrics) const {
    return GetOutlineTextMetricsA(m_hDC, size, metrics);
  }
  UINT GetOutlineTextMetrics(UINT size, OUTLINETEXTMETRICW* metrics) const {
    return GetOutlineTextMetricsW(m_hDC, size, metrics);
  }

  HDC m_hDC = nullptr;
};
