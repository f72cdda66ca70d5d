// The GDI objects behind HGDIOBJ handles, and the process's table of them.
#pragma once

#include <memory>

#include "platform/base/types.h"

namespace platform {

enum class GdiKind { ScreenDc, MemoryDc, PrinterDc, Font, Bitmap, Pen, ExtPen, Brush, Region, Palette };

class GdiObject {
 public:
  GdiObject(GdiKind kind, bool stock) : kind_(kind), stock_(stock) {}
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  GdiKind Kind() const { return kind_; }
  // Stock objects are never deleted.
  bool Stock() const { return stock_; }

 private:
  GdiKind kind_;
  bool stock_;
};

// Enters an object; null with ERROR_NOT_ENOUGH_MEMORY when the table is full.
[[nodiscard]] HGDIOBJ InsertGdiObject(std::shared_ptr<GdiObject> object);
// The object of an open handle; null with ERROR_INVALID_HANDLE otherwise.
[[nodiscard]] std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle);
// How many handles are open.
size_t GdiObjectCount();
// Closes the handle; false with ERROR_INVALID_HANDLE when it is not open.
bool RemoveGdiObject(HGDIOBJ handle);

}  // namespace platform
