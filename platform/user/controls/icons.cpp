// Icons: stock pictures drawn by the platform, and their drawing.
#include "platform/user/icons.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/base/error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/user/metrics.h"
#include "platform/user/resources.h"

namespace {

// Draws stock pictures on demand and hands out handles that are the addresses of their records.
// The load calls funnel through Load into Stock, which looks in a cache keyed by id and size and
// draws only on a miss. One mutex guards both maps of the process-wide table. DrawIcon and
// DestroyIcon look a handle up in the owning map first, so an unknown value is refused without
// being dereferenced.
struct Icon {
  HBITMAP picture = nullptr;
  int size = 0;
  bool shared = false;
};

struct IconTable {
  std::mutex mutex;
  std::map<HICON, std::unique_ptr<Icon>> icons;
  // Holds copies of handles owned by `icons`; an entry here must not outlive its record there,
  // which is why DestroyIcon leaves shared icons alone.
  std::map<std::pair<WORD, int>, HICON> stock;
};

IconTable& Icons() {
  // Never deleted, so handles stay good even while static destructors run at exit.
  static IconTable* table = new IconTable;
  return *table;
}

COLORREF StockColour(WORD id) {
  switch (id) {
    case 32513:
      return RGB(200, 0, 0);
    case 32514:
    case 32516:
      return RGB(0, 64, 200);
    case 32515:
      return RGB(230, 190, 0);
    default:
      return RGB(255, 255, 255);
  }
}

// The application icon is a small window; the others a coloured disc.
HBITMAP DrawStock(WORD id, int size) {
  const HDC screen = GetDC(nullptr);
  // Made from the screen DC, because a bitmap compatible with a new memory DC would be monochrome.
  const HBITMAP picture = CreateCompatibleBitmap(screen, size, size);
  ReleaseDC(nullptr, screen);
  const HDC dc = CreateCompatibleDC(nullptr);
  if (!picture || !dc) return picture;
  const HGDIOBJ old = SelectObject(dc, picture);
  const RECT all{0, 0, size, size};
  const HBRUSH back = CreateSolidBrush(RGB(212, 208, 200));
  FillRect(dc, &all, back);
  DeleteObject(back);
  const HBRUSH brush = CreateSolidBrush(StockColour(id));
  const HGDIOBJ oldBrush = SelectObject(dc, brush);
  if (id == 32512) {
    // At size 32 this runs from 1 to 31 across but only 3 to 29 down, so it looks wider than tall.
    Rectangle(dc, 1, 3, size - 1, size - 3);
  } else {
    Ellipse(dc, 1, 1, size - 1, size - 1);
  }
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  // A bitmap can be selected into one DC at a time; DrawIcon could not select it later if it
  // stayed here.
  SelectObject(dc, old);
  DeleteDC(dc);
  return picture;
}

HICON Stock(WORD id, int size) {
  if (id < 32512 || id > 32516) return platform::Fail(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
  IconTable& table = Icons();
  // Held through the drawing too, so two threads asking for the same id and size get one icon.
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.stock.find({id, size});
  if (found != table.stock.end()) return found->second;
  auto icon = std::make_unique<Icon>();
  icon->picture = DrawStock(id, size);
  icon->size = size;
  icon->shared = true;
  // Taken before the move below, which leaves `icon` empty.
  const HICON handle = reinterpret_cast<HICON>(icon.get());
  table.icons[handle] = std::move(icon);
  table.stock[{id, size}] = handle;
  return handle;
}

HICON Load(HINSTANCE module, bool intResource, ULONG_PTR id, int size) {
  if (module) return platform::Fail(ERROR_RESOURCE_TYPE_NOT_FOUND), nullptr;
  if (!intResource) return platform::Fail(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
  // The cut to a WORD loses nothing: an integer resource name has no bits above the low 16.
  return Stock(static_cast<WORD>(id), size);
}

// The width decides alone when positive: 16 by 48 gives 16, 0 by 48 gives 48, and 0 by 0 the
// system icon size.
int SizeOf(int width, int height, UINT flags) {
  if (width > 0) return width;
  if (height > 0) return height;
  (void)flags;
  return GetSystemMetrics(SM_CXICON);
}

}  // namespace

HICON LoadIconA(HINSTANCE module, LPCSTR name) {
  return Load(module, IS_INTRESOURCE(name), reinterpret_cast<ULONG_PTR>(name), GetSystemMetrics(SM_CXICON));
}

HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
  return Load(module, IS_INTRESOURCE(name), reinterpret_cast<ULONG_PTR>(name), GetSystemMetrics(SM_CXICON));
}

HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int width, int height, UINT flags) {
  if (type != IMAGE_ICON) return platform::Fail(ERROR_INVALID_PARAMETER), nullptr;
  return Load(module, IS_INTRESOURCE(name), reinterpret_cast<ULONG_PTR>(name), SizeOf(width, height, flags));
}

HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags) {
  if (type != IMAGE_ICON) return platform::Fail(ERROR_INVALID_PARAMETER), nullptr;
  return Load(module, IS_INTRESOURCE(name), reinterpret_cast<ULONG_PTR>(name), SizeOf(width, height, flags));
}

BOOL DestroyIcon(HICON icon) {
  IconTable& table = Icons();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.icons.find(icon);
  if (found == table.icons.end()) return platform::Fail(ERROR_INVALID_HANDLE);
  if (found->second->shared) return FALSE;
  DeleteObject(found->second->picture);
  table.icons.erase(found);
  return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  HBITMAP picture = nullptr;
  int size = 0;
  {
    IconTable& table = Icons();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.icons.find(icon);
    if (found == table.icons.end()) return platform::Fail(ERROR_INVALID_HANDLE);
    picture = found->second->picture;
    size = found->second->size;
  }
  const HDC source = CreateCompatibleDC(nullptr);
  if (!source) return FALSE;
  const HGDIOBJ old = SelectObject(source, picture);
  // SRCCOPY copies the whole square, so the grey that DrawStock put around the disc covers the
  // target as well.
  const BOOL drawn = BitBlt(hdc, x, y, size, size, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
  return drawn;
}
