// Device contexts: the screen DC and memory DCs.
#include "platform/gdi/dc.h"

#include "platform/base/error.h"
#include "platform/gdi/device_context.h"

namespace platform {

// Builds device contexts and ties them to HDCs in the GDI object table. Each constructor tags its
// object with a kind, and the lookup, release and delete paths test that kind before acting. Both
// also select the stock system font, so SelectedFace has a font to realize before the caller
// selects one.
DeviceContext::DeviceContext(bool memory) : GdiObject(memory ? GdiKind::MemoryDc : GdiKind::ScreenDc, false) {
  font = StockSystemFont(&fontHandle);
}

DeviceContext::DeviceContext(std::unique_ptr<PrinterDcState> printerState)
    : GdiObject(GdiKind::PrinterDc, false), printer(std::move(printerState)) {
  font = StockSystemFont(&fontHandle);
}

std::shared_ptr<DeviceContext> LookupDc(HDC hdc) {
  auto found = LookupGdiObject(hdc);
  if (!found || (found->Kind() != GdiKind::ScreenDc && found->Kind() != GdiKind::MemoryDc &&
                 found->Kind() != GdiKind::PrinterDc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The cast does no checking of its own, so the kind test above must come first. The returned
  // pointer shares ownership and keeps the DC alive while held.
  return std::static_pointer_cast<DeviceContext>(found);
}

std::shared_ptr<FontFace> SelectedFace(HDC hdc, std::shared_ptr<FontObject>* font) {
  auto dc = LookupDc(hdc);
  if (!dc || !dc->font) return nullptr;
  // Set before realizing, so the caller gets the font even when no face results.
  if (font) *font = dc->font;
  auto face = dc->font->Realize();
  if (!face) SetLastError(ERROR_FILE_NOT_FOUND);
  return face;
}

}  // namespace platform

HDC CreateCompatibleDC(HDC hdc) {
  // The handle is only validated; none of its state reaches the new DC.
  if (hdc != nullptr && !platform::LookupDc(hdc)) return nullptr;
  return static_cast<HDC>(platform::InsertGdiObject(std::make_shared<platform::DeviceContext>(true)));
}

HDC GetDC(HWND window) {
  if (window != nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return static_cast<HDC>(platform::InsertGdiObject(std::make_shared<platform::DeviceContext>(false)));
}

int ReleaseDC(HWND, HDC hdc) {
  auto found = platform::LookupGdiObject(hdc);
  // Memory and printer DCs give 0 and stay in the table; DeleteDC takes those and refuses screen
  // DCs.
  if (!found || found->Kind() != platform::GdiKind::ScreenDc) return 0;
  return platform::RemoveGdiObject(hdc) ? 1 : 0;
}

BOOL DeleteDC(HDC hdc) {
  auto found = platform::LookupGdiObject(hdc);
  if (!found || (found->Kind() != platform::GdiKind::MemoryDc && found->Kind() != platform::GdiKind::PrinterDc)) {
    return platform::Fail(ERROR_INVALID_HANDLE);
  }
  return platform::RemoveGdiObject(hdc) ? TRUE : FALSE;
}
