// The device-context object behind an HDC. Its state is, for now, the
// selected font; later areas add pens, brushes, the surface and the rest.
#pragma once

#include <memory>

#include "platform/gdi/font_object.h"
#include "platform/gdi/gdi_object.h"

namespace platform {

class DeviceContext : public GdiObject {
 public:
  explicit DeviceContext(bool memory);

  std::shared_ptr<FontObject> font;
  HGDIOBJ fontHandle = nullptr;
};

// The DC of a handle; null with ERROR_INVALID_HANDLE otherwise.
std::shared_ptr<DeviceContext> LookupDc(HDC hdc);

// The realized face of the font selected into a DC, and that font into
// `font` when it is given. Null with ERROR_INVALID_HANDLE for a bad DC,
// ERROR_FILE_NOT_FOUND when no font file could be read.
std::shared_ptr<FontFace> SelectedFace(HDC hdc, std::shared_ptr<FontObject>* font = nullptr);

}  // namespace platform
