// Selections of GDI objects into a DC for a scope.
#include "support/gdi/OwnedGdi.h"

#include "platform/base/error.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"

SelectedObject::SelectedObject(HDC dc, HGDIOBJ object) noexcept
    : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}

void SelectedObject::reset() noexcept {
  if (!previous_) return;
  const DWORD error = GetLastError();
  (void)SelectObject(dc_, previous_);
  SetLastError(error);
  previous_ = nullptr;
}
