// The releases of the owners of GDI objects and DCs, and selections.
#include "support/gdi/OwnedGdi.h"

#include "platform/base/error.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"

void DeleteGdiObject(HGDIOBJ object) { (void)DeleteObject(object); }

void DeviceContextTraits::Release(Handle handle) { (void)DeleteDC(handle); }

SelectedObject::SelectedObject(HDC dc, HGDIOBJ object) noexcept
    : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}

void SelectedObject::reset() noexcept {
  if (!previous_) return;
  const DWORD error = GetLastError();
  (void)SelectObject(dc_, previous_);
  SetLastError(error);
  previous_ = nullptr;
}
