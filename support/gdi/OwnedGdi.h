// Owners of GDI objects and of selections into a device context.
//
//   OwnedFont, OwnedBrush, OwnedPen, OwnedBitmap, OwnedRegion, OwnedPalette
//                 one GDI object (Owned.h), deleted with DeleteObject.
//   OwnedDC       a memory or printer DC (CreateCompatibleDC, CreateDC),
//                 deleted with DeleteDC; not a DC from GetDC, which is
//                 released to its window instead.
//   SelectedObject  a font, pen, brush or bitmap selected into a DC for a
//                 scope: the object it replaced goes back into the DC at
//                 the end (or at reset()).
//
// Declare the owner of an object before the selection of it, so that the
// object is deselected before it is deleted: a bitmap still selected into a
// DC cannot be deleted, and a font, pen or brush still selected lives on
// inside the DC. Stock objects need no owner; deleting one does nothing.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "support/base/Owned.h"

template <class H>
using OwnedGdiObject = Owned<ReleasedBy<H, DeleteObject>>;
using OwnedFont = OwnedGdiObject<HFONT>;
using OwnedBrush = OwnedGdiObject<HBRUSH>;
using OwnedPen = OwnedGdiObject<HPEN>;
using OwnedBitmap = OwnedGdiObject<HBITMAP>;
using OwnedRegion = OwnedGdiObject<HRGN>;
using OwnedPalette = OwnedGdiObject<HPALETTE>;

using OwnedDC = Owned<ReleasedBy<HDC, DeleteDC>>;

// Not for regions: selecting a region sets the DC's clip and gives back no
// object to put back.
class SelectedObject {
 public:
  SelectedObject() noexcept = default;
  // Selects `object` into `dc`; a null object, or a selection that fails,
  // selects nothing and puts nothing back.
  SelectedObject(HDC dc, HGDIOBJ object) noexcept;
  SelectedObject(SelectedObject&& other) noexcept : dc_(other.dc_), previous_(other.previous_) {
    other.previous_ = nullptr;
  }
  SelectedObject& operator=(SelectedObject&& other) noexcept {
    if (this != &other) {
      reset();
      dc_ = other.dc_;
      previous_ = other.previous_;
      other.previous_ = nullptr;
    }
    return *this;
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() { reset(); }

  // Whether the object was selected.
  explicit operator bool() const noexcept { return previous_ != nullptr; }
  // The object it replaced, null when nothing was selected.
  [[nodiscard]] HGDIOBJ previous() const noexcept { return previous_; }

  // Puts the replaced object back now; the thread's last error stays.
  void reset() noexcept;

 private:
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};
