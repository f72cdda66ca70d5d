// The device-context object behind an HDC. Its state is, for now, the
// selected font; later areas add pens, brushes, the surface and the rest.
#pragma once

#include <memory>

#include "platform/gdi/font_object.h"
#include "platform/gdi/gdi_object.h"
#include "platform/spooler/spooler_model.h"

namespace platform {

// What a printer DC knows of its printer: the driver's description and the
// page its DEVMODE gives.
struct PrinterDcState {
  std::u16string printer;
  DriverModel model;
  PageGeometry page;
};

class DeviceContext : public GdiObject {
 public:
  explicit DeviceContext(bool memory);
  explicit DeviceContext(std::unique_ptr<PrinterDcState> printerState);

  std::shared_ptr<FontObject> font;
  HGDIOBJ fontHandle = nullptr;
  std::unique_ptr<PrinterDcState> printer;  // printer DCs only
};

// The DC of a handle (screen, memory or printer DC); null with
// ERROR_INVALID_HANDLE otherwise.
std::shared_ptr<DeviceContext> LookupDc(HDC hdc);

// The realized face of the font selected into a DC, and that font into
// `font` when it is given. Null with ERROR_INVALID_HANDLE for a bad DC,
// ERROR_FILE_NOT_FOUND when no font file could be read.
std::shared_ptr<FontFace> SelectedFace(HDC hdc, std::shared_ptr<FontObject>* font = nullptr);

}  // namespace platform
