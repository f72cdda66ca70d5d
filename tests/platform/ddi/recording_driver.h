// A printer driver for tests, built as the module "vqxtestdrv": it records
// every entry point the engine calls and what it reads from the objects it
// is handed, and fails an entry point when a test asks it to. Tests reach
// its state through the exported RecordingDriverState, after loading the
// module by name themselves (which also keeps it loaded).
#pragma once

#include <string>
#include <vector>

#include "platform/ddi/winddi.h"

namespace vqxtest {

// DrvEnableDriver has no function index; its calls are recorded as this.
constexpr ULONG kDrvEnableDriverCall = 1000;

struct RecordedPath {
  FLONG fl = 0;
  std::vector<FLONG> flags;                   // PD_* of each record
  std::vector<std::vector<POINTFIX>> points;  // the points of each record
  RECTFX bounds{};
};

struct RecordedClip {
  BYTE complexity = 0;  // iDComplexity; 0xFF: no clip object
  RECTL bounds{};
  std::vector<RECTL> rects;  // enumerated right-down, three at a time
  int batches = 0;
};

// What the driver realized a brush as (read back from its pvRbrush block).
struct RealizedBrush {
  ULONG hatch = 0;
  ULONG format = 0;
  SIZEL size{};
  std::vector<ULONG> colours;  // the first 64 pattern pixels through the translation, top row first
};

struct RecordedBrush {
  bool present = false;
  ULONG solid = 0;  // iSolidColor
  bool realized = false;
  RealizedBrush realization;
};

struct RecordedCall {
  ULONG index = 0;  // INDEX_Drv*
  // Document calls.
  std::u16string name;
  DWORD job = 0;
  FLONG flags = 0;
  // Drawing calls.
  RecordedPath path;
  RecordedClip clip;
  RecordedBrush brush, fill;
  LINEATTRS line{};
  std::vector<FLOAT_LONG> style;
  XFORML xform{};
  ULONG xformKind = 0xFFFFFFFF;
  MIX mix = 0;
  FLONG options = 0;
  ROP4 rop = 0;
  RECTL target{}, source{};
  POINTL sourcePoint{};
  bool hasSource = false;
  ULONG sourceFormat = 0;
  SIZEL sourceSize{};
  std::vector<ULONG> sourceColours;  // the source rectangle through the translation, top row first
  // Text.
  std::u16string text;
  std::vector<GLYPHPOS> glyphs;
  FLONG accel = 0;
  ULONG charInc = 0;
  RECTL background{};
  bool hasOpaque = false;
  RECTL opaque{};
  DWORD codePage = 0;
  std::u16string family;
  USHORT weight = 0, fsType = 0, fsSelection = 0;
  SHORT unitsPerEm = 0;
  FLONG fontType = 0;
  ULONG fontUniq = 0;
  POINTL emVector{};
  ULONG fontFileSize = 0;
  ULONG fontFileTag = 0;  // its first four bytes, big-endian
  // DrvStartDoc's EngWritePrinter: its result, the bytes it reported
  // written and the last error after it.
  BOOL writeResult = FALSE;
  DWORD written = 0;
  DWORD writeError = 0;
};

struct RecordingDriverConfig {
  FLONG hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;
  bool bitmapSurface = false;  // an engine bitmap of 24 bits rather than a device surface
  ULONG failIndex = 0xFFFFFFFF;
  DWORD failError = 0;
  LONG resolution = 300;
  // GDIINFO's xStyleStep, yStyleStep and denStyleStep; 0 gives none.
  LONG styleStep[3] = {0, 0, 0};
  // Bytes DrvStartDoc sends into the print job with EngWritePrinter.
  std::string startDocData;
};

struct RecordingDriverState {
  RecordingDriverConfig config;
  std::vector<RecordedCall> calls;
  int brushRealizations = 0;
  // The engine bitmap of the last enabled surface (bitmapSurface).
  SURFOBJ* lastSurface = nullptr;

  void Reset() { *this = RecordingDriverState(); }
  // The calls of one entry point.
  std::vector<RecordedCall> Of(ULONG index) const {
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : calls)
      if (c.index == index) out.push_back(c);
    return out;
  }
  std::vector<ULONG> Sequence() const {
    std::vector<ULONG> out;
    for (const RecordedCall& c : calls) out.push_back(c.index);
    return out;
  }
};

}  // namespace vqxtest

extern "C" vqxtest::RecordingDriverState* RecordingDriverState();
