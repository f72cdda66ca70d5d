// The engine's surfaces and palettes: the table behind HSURF and HPALETTE
// handles, and the pixels of engine bitmaps.
//
// A surface is a SURFOBJ with the engine's state behind it. Device
// surfaces have no bits; engine bitmaps own theirs (or use the caller's,
// BMF_USERMEM). Pixels are read and written as device values: the index
// for 1, 4 and 8 bits, the little-endian 16, 24 or 32-bit value otherwise.
// The tables are shared by the threads of the process, under a lock; a
// SURFOBJ pointer stays valid until its surface is deleted.
#pragma once

#include <memory>
#include <vector>

#include "platform/ddi/winddi.h"

namespace platform::ddi {

// The largest engine bitmap, in pixels a side.
constexpr LONG kMaxBitmapSide = 32768;

class EngineSurface : public SURFOBJ {
 public:
  EngineSurface() : SURFOBJ{} {}
  // Bits per pixel of a BMF_ format; 0 for an unknown one.
  static int BitsOf(ULONG format);
  // The row stride rounded up to 4 bytes; 0 for an unknown format.
  static LONG StrideOf(ULONG format, LONG width);

  bool IsBitmap() const { return iType == STYPE_BITMAP && pvScan0 != nullptr; }
  BYTE* Row(LONG y) const { return static_cast<BYTE*>(pvScan0) + static_cast<ptrdiff_t>(y) * lDelta; }
  ULONG Get(LONG x, LONG y) const;
  void Put(LONG x, LONG y, ULONG value);

  FLONG hooks = 0;  // HOOK_* of EngAssociateSurface
  std::vector<BYTE> ownBits;
};

// Registers a surface and gives it its handle (hsurf is set).
HSURF AddSurface(std::unique_ptr<EngineSurface> surface);
// The surface of a handle or a SURFOBJ the engine handed out; null for
// anything else.
EngineSurface* FindSurface(HSURF hsurf);
inline EngineSurface* SurfaceOf(SURFOBJ* pso) { return static_cast<EngineSurface*>(pso); }
// Creates an engine bitmap (with its handle): over `userBits` when given
// (the caller keeps them alive), else over bits of its own, zero-filled;
// `stride` 0 is the format's row rounded up to 4 bytes. Null with
// ERROR_INVALID_PARAMETER for a bad format, size or stride.
EngineSurface* CreateBitmapSurface(SIZEL size, ULONG format, bool topDown, PVOID userBits, LONG stride);

struct EnginePalette {
  ULONG mode = 0;  // PAL_*
  std::vector<ULONG> colours;
  FLONG masks[3] = {0, 0, 0};
};
// The palette of a handle, or null.
const EnginePalette* FindPalette(HPALETTE palette);

// Deletes a surface (and the bits it owns); nothing for an unknown one.
void ForgetSurface(HSURF hsurf);

// How far a cosmetic line's style advances per pixel: x (or y) style
// steps of den per pixel along an x-major (y-major) line, so that one
// unit of a cosmetic style array covers den / x pixels. The display's
// step (1, 1, 3) serves surfaces of no device.
struct StyleStep {
  LONG x = 1;
  LONG y = 1;
  LONG den = 3;
};

// Engine devices: a new HDEV, the driver's device it stands for (which
// EngAssociateSurface gives the surfaces associated with it) with the
// style step of its GDIINFO, and the end of both, which deletes the
// surfaces still associated with it.
HDEV NewDevice();
void BindDevice(HDEV hdev, DHPDEV dhpdev, const GDIINFO& info);
// The style step of a device; the display's for an unknown one.
StyleStep StyleStepOf(HDEV hdev);
void ForgetDevice(HDEV hdev);

}  // namespace platform::ddi
