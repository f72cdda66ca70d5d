// Surfaces and palettes of the engine, and the services over them.
#include "platform/ddi/internal/engine_surface.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/base/error.h"

namespace platform::ddi {

namespace {

// Keeps the process-wide tables that map handles to surfaces, palettes and devices, and implements
// the Eng services that create, look up, associate, erase and delete them. The tables own the
// objects, and callers get handles or plain pointers. A device comes from NewDevice, receives the
// driver's data in BindDevice, and is then attached to surfaces by EngAssociateSurface;
// ForgetDevice ends it along with those surfaces. This one mutex guards the tables but not the
// pixels, and it is not recursive, so code holding it must not call a function that takes it
// again.
std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

// Handles are counters, never addresses: a stale handle finds nothing.
struct Tables {
  // Starts at 1 so that no object gets the null handle. The three tables share the counter, so a
  // surface handle passed as a palette finds nothing.
  uintptr_t next = 1;
  std::map<uintptr_t, std::unique_ptr<EngineSurface>> surfaces;
  std::map<uintptr_t, std::unique_ptr<EnginePalette>> palettes;
  struct Device {
    DHPDEV dhpdev = nullptr;
    StyleStep styleStep;
  };
  std::map<uintptr_t, Device> devices;
};

Tables& TheTables() {
  static Tables tables;
  return tables;
}

}  // namespace

int EngineSurface::BitsOf(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}

LONG EngineSurface::StrideOf(ULONG format, LONG width) {
  const int bits = BitsOf(format);
  // Widening to 64 bits keeps width * bits from overflowing. Ten pixels at 24 bits are 240 bits:
  // (240 + 31) / 32 * 4 = 32 bytes.
  return static_cast<LONG>((static_cast<int64_t>(width) * bits + 31) / 32 * 4);
}

// There is no bounds check here or in Put: the caller must keep x and y inside the bitmap, and the
// surface must have bits.
ULONG EngineSurface::Get(LONG x, LONG y) const {
  const BYTE* row = Row(y);
  switch (iBitmapFormat) {
    case BMF_1BPP:
      // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP:
      return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case BMF_8BPP:
      return row[x];
    case BMF_16BPP:
      return row[2 * x] | (row[2 * x + 1] << 8);
    case BMF_24BPP:
      return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    case BMF_32BPP:
      // The top byte is widened to ULONG first, because shifting a promoted int by 24 could reach
      // its sign bit.
      return row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) | (static_cast<ULONG>(row[4 * x + 3]) << 24);
    default:
      return 0;
  }
}

// Bits of value above the pixel's width are dropped. The 1 and 4-bit formats share a byte between
// pixels, so they rewrite it with the neighbours' bits preserved.
void EngineSurface::Put(LONG x, LONG y, ULONG value) {
  BYTE* row = Row(y);
  switch (iBitmapFormat) {
    case BMF_1BPP: {
      const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<BYTE>((value & 1) ? row[x >> 3] | bit : row[x >> 3] & ~bit);
      break;
    }
    case BMF_4BPP:
      row[x >> 1] = static_cast<BYTE>((x & 1) ? (row[x >> 1] & 0xF0) | (value & 0x0F)
                                              : (row[x >> 1] & 0x0F) | ((value & 0x0F) << 4));
      break;
    case BMF_8BPP:
      row[x] = static_cast<BYTE>(value);
      break;
    case BMF_16BPP:
      row[2 * x] = static_cast<BYTE>(value), row[2 * x + 1] = static_cast<BYTE>(value >> 8);
      break;
    case BMF_24BPP:
      for (int i = 0; i < 3; ++i) row[3 * x + i] = static_cast<BYTE>(value >> (8 * i));
      break;
    case BMF_32BPP:
      for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<BYTE>(value >> (8 * i));
      break;
    default:
      break;
  }
}

HSURF AddSurface(std::unique_ptr<EngineSurface> surface) {
  std::lock_guard<std::mutex> guard(TableLock());
  Tables& tables = TheTables();
  const uintptr_t id = tables.next++;
  // The handle has to be stored before the move, which leaves the local pointer empty.
  surface->hsurf = reinterpret_cast<HSURF>(id);
  tables.surfaces[id] = std::move(surface);
  return reinterpret_cast<HSURF>(id);
}

// The lock is released on return, so it covers the lookup only and not later use of the surface.
EngineSurface* FindSurface(HSURF hsurf) {
  std::lock_guard<std::mutex> guard(TableLock());
  auto& surfaces = TheTables().surfaces;
  auto found = surfaces.find(reinterpret_cast<uintptr_t>(hsurf));
  return found == surfaces.end() ? nullptr : found->second.get();
}

void ForgetSurface(HSURF hsurf) {
  // Declared before the guard and therefore destroyed after it: the surface and its bits are freed
  // once the lock has been released.
  std::unique_ptr<EngineSurface> gone;
  std::lock_guard<std::mutex> guard(TableLock());
  auto& surfaces = TheTables().surfaces;
  auto found = surfaces.find(reinterpret_cast<uintptr_t>(hsurf));
  if (found == surfaces.end()) return;
  gone = std::move(found->second);
  surfaces.erase(found);
}

EngineSurface* CreateBitmapSurface(SIZEL size, ULONG format, bool topDown, PVOID userBits, LONG stride) {
  const int bits = EngineSurface::BitsOf(format);
  if (bits == 0 || size.cx <= 0 || size.cy <= 0 || size.cx > kMaxBitmapSide || size.cy > kMaxBitmapSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const LONG minimum = EngineSurface::StrideOf(format, size.cx);
  if (stride == 0) stride = minimum;
  if (stride < minimum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto surface = std::make_unique<EngineSurface>();
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(size.cy);
  BYTE* base = static_cast<BYTE*>(userBits);
  if (base == nullptr) {
    // ownBits must not be resized after this, since pvBits and pvScan0 point into it.
    surface->ownBits.assign(bytes, 0);
    base = surface->ownBits.data();
  }
  surface->sizlBitmap = size;
  surface->cjBits = static_cast<ULONG>(bytes);
  surface->pvBits = base;
  surface->iBitmapFormat = format;
  surface->iType = STYPE_BITMAP;
  surface->fjBitmap = topDown ? BMF_TOPDOWN : 0;
  surface->lDelta = topDown ? stride : -stride;
  // Row 0 is the top of the picture in both layouts. Bottom-up with a stride of 8 and 3 rows puts
  // pvScan0 at base + 16 with lDelta -8, so Row(2) is base itself.
  surface->pvScan0 = topDown ? base : base + bytes - stride;
  // Taken before the move hands ownership to the table, which keeps the surface at the same
  // address.
  EngineSurface* result = surface.get();
  AddSurface(std::move(surface));
  return result;
}

HDEV NewDevice() {
  std::lock_guard<std::mutex> guard(TableLock());
  Tables& tables = TheTables();
  const uintptr_t id = tables.next++;
  // Until BindDevice fills it in, the entry has a null dhpdev and the default style step, but
  // surfaces can already be associated with it.
  tables.devices[id] = Tables::Device{};
  return reinterpret_cast<HDEV>(id);
}

// Replaces the whole entry. Surfaces copy dhpdev when they are associated, so a later bind does
// not reach those already attached.
void BindDevice(HDEV hdev, DHPDEV dhpdev, const GDIINFO& info) {
  StyleStep step;
  // A device that gives no usable step keeps the display's.
  if (info.xStyleStep > 0 && info.yStyleStep > 0 && info.denStyleStep > 0)
    step = StyleStep{info.xStyleStep, info.yStyleStep, info.denStyleStep};
  std::lock_guard<std::mutex> guard(TableLock());
  TheTables().devices[reinterpret_cast<uintptr_t>(hdev)] = Tables::Device{dhpdev, step};
}

StyleStep StyleStepOf(HDEV hdev) {
  std::lock_guard<std::mutex> guard(TableLock());
  const auto& devices = TheTables().devices;
  const auto found = devices.find(reinterpret_cast<uintptr_t>(hdev));
  return found == devices.end() ? StyleStep{} : found->second.styleStep;
}

void ForgetDevice(HDEV hdev) {
  // Collects the surfaces so that they are destroyed after the guard below has released the lock.
  std::vector<std::unique_ptr<EngineSurface>> gone;
  std::lock_guard<std::mutex> guard(TableLock());
  Tables& tables = TheTables();
  tables.devices.erase(reinterpret_cast<uintptr_t>(hdev));
  for (auto it = tables.surfaces.begin(); it != tables.surfaces.end();) {
    if (it->second->hdev == hdev) {
      gone.push_back(std::move(it->second));
      // erase returns the next iterator; advancing the erased one would be invalid.
      it = tables.surfaces.erase(it);
    } else {
      ++it;
    }
  }
}

const EnginePalette* FindPalette(HPALETTE palette) {
  std::lock_guard<std::mutex> guard(TableLock());
  auto& palettes = TheTables().palettes;
  auto found = palettes.find(reinterpret_cast<uintptr_t>(palette));
  return found == palettes.end() ? nullptr : found->second.get();
}

}  // namespace platform::ddi

using platform::ddi::EngineSurface;

// pvScan0 stays null, so IsBitmap is false and EngEraseSurface leaves such a surface alone. The
// format is recorded for compatibility, and kMaxBitmapSide does not apply.
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (sizl.cx <= 0 || sizl.cy <= 0 || EngineSurface::BitsOf(iFormatCompat) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto surface = std::make_unique<EngineSurface>();
  surface->dhsurf = dhsurf;
  surface->sizlBitmap = sizl;
  surface->iBitmapFormat = iFormatCompat;
  surface->iType = STYPE_DEVICE;
  return platform::ddi::AddSurface(std::move(surface));
}

HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  if (lWidth < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // pvBits counts only with BMF_USERMEM. Without the flag, or when the pointer is null, the bitmap
  // gets zeroed bits of its own.
  EngineSurface* surface = platform::ddi::CreateBitmapSurface(sizl, iFormat, (fl & BMF_TOPDOWN) != 0,
                                                              (fl & BMF_USERMEM) ? pvBits : nullptr, lWidth);
  // The bitmap handle is the surface handle under another type, so EngLockSurface and
  // EngDeleteSurface find it by the same number.
  return surface ? reinterpret_cast<HBITMAP>(surface->hsurf) : nullptr;
}

BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  // The lookup has to come before the guard below, because FindSurface takes the same lock.
  EngineSurface* surface = platform::ddi::FindSurface(hsurf);
  if (surface == nullptr || hdev == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> guard(platform::ddi::TableLock());
    auto& devices = platform::ddi::TheTables().devices;
    auto found = devices.find(reinterpret_cast<uintptr_t>(hdev));
    if (found == devices.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // A device not bound yet leaves the surface's dhpdev as it was.
    if (found->second.dhpdev) surface->dhpdev = found->second.dhpdev;
  }
  surface->hdev = hdev;
  surface->hooks = flHooks;
  return TRUE;
}

BOOL EngDeleteSurface(HSURF hsurf) {
  // ForgetSurface is silent about an unknown handle, so this lookup supplies the error.
  if (platform::ddi::FindSurface(hsurf) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  platform::ddi::ForgetSurface(hsurf);
  return TRUE;
}

// Locking is a plain lookup without a count, which is why unlocking has nothing to undo.
SURFOBJ* EngLockSurface(HSURF hsurf) { return platform::ddi::FindSurface(hsurf); }

void EngUnlockSurface(SURFOBJ*) {}

BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  if (pso == nullptr || prcl == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  EngineSurface* surface = platform::ddi::SurfaceOf(pso);
  if (!surface->IsBitmap()) return TRUE;
  // Clips to the bitmap, with right and bottom exclusive: (-5, 2)-(20, 9) on a 16 x 8 bitmap fills
  // x 0 to 15 and y 2 to 7. An empty or inverted rectangle fills nothing and still succeeds.
  const LONG left = std::max<LONG>(prcl->left, 0), top = std::max<LONG>(prcl->top, 0);
  const LONG right = std::min(prcl->right, surface->sizlBitmap.cx);
  const LONG bottom = std::min(prcl->bottom, surface->sizlBitmap.cy);
  for (LONG y = top; y < bottom; ++y)
    for (LONG x = left; x < right; ++x) surface->Put(x, y, iColor);
  return TRUE;
}

HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen, FLONG flBlue) {
  constexpr ULONG kMaxPaletteColours = 65536;
  auto palette = std::make_unique<platform::ddi::EnginePalette>();
  palette->mode = iMode;
  switch (iMode) {
    case PAL_INDEXED:
      // A null colour array is accepted only for an empty palette. The colours are copied, so the
      // caller may free its array afterwards.
      if (cColors > kMaxPaletteColours || (cColors > 0 && pulColors == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      palette->colours.assign(pulColors, pulColors + cColors);
      break;
    case PAL_BITFIELDS:
      palette->masks[0] = flRed, palette->masks[1] = flGreen, palette->masks[2] = flBlue;
      break;
    case PAL_RGB:
    case PAL_BGR:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  // Locked only once the arguments have passed, so a rejected call uses up no handle.
  std::lock_guard<std::mutex> guard(platform::ddi::TableLock());
  auto& tables = platform::ddi::TheTables();
  const uintptr_t id = tables.next++;
  tables.palettes[id] = std::move(palette);
  return reinterpret_cast<HPALETTE>(id);
}

BOOL EngDeletePalette(HPALETTE hpal) {
  std::lock_guard<std::mutex> guard(platform::ddi::TableLock());
  auto& palettes = platform::ddi::TheTables().palettes;
  if (palettes.erase(reinterpret_cast<uintptr_t>(hpal)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
