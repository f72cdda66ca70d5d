// CDC: a device context wrapper.
#include "platform/mfc/cdc.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"

CDC::~CDC() { DeleteDC(); }

BOOL CDC::Attach(HDC hdc) {
  if (hdc == nullptr || m_hDC != nullptr) return FALSE;
  m_hDC = hdc;
  return TRUE;
}

HDC CDC::Detach() {
  HDC hdc = m_hDC;
  m_hDC = nullptr;
  return hdc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  if (m_hDC != nullptr) return FALSE;
  // A wrapper without a handle counts as null too.
  m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
  return m_hDC != nullptr;
}

BOOL CDC::DeleteDC() {
  if (m_hDC == nullptr) return FALSE;
  // Detach clears m_hDC before the handle is deleted, so the destructor cannot delete it a second
  // time; the wrapper can then take another handle.
  return ::DeleteDC(Detach());
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object) { return m_hDC ? ::SelectObject(m_hDC, object) : nullptr; }
