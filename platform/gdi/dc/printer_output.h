// The printer behind a printer DC, as GDI's own calls see it. GDI knows no
// spooler and no printer driver: the printer layer above it (platform/ddi)
// makes printer DCs and gives each an implementation of DcPrinter, and of
// PrinterDriverDevice when the printer's driver could be enabled.
//
// Threads: one at a time, as the DC they belong to.
#pragma once

#include <pixman.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/devmode.h"

namespace platform {

class BrushObject;
class DeviceContext;
class FontFace;
struct BlitRequest;
struct PathData;

// A line of text for a printer's driver.
struct TextCall {
  std::u16string text;  // characters, or glyph indices
  bool glyphIndexes = false;
  std::vector<WORD> glyphs;
  std::vector<POINTL> positions;  // baseline origins, device pixels
  RECTL background{};             // the text's cell
  const RECTL* opaque = nullptr;  // to fill with the background colour
  std::shared_ptr<FontFace> face;
  double emPixels = 0, xScale = 1, angle = 0;
  bool defaultPlacement = true;
};

// A printer driver's device: the drawing calls of a printer DC go to it.
// Coordinates are the DC's device pixels. Each answers as the GDI call it
// serves (FALSE with the last error when the driver fails).
class PrinterDriverDevice {
 public:
  virtual ~PrinterDriverDevice() = default;

  virtual BOOL DrawPath(const DeviceContext& dc, const PathData& path, bool fill, bool stroke) = 0;
  virtual BOOL FillArea(const DeviceContext& dc, const pixman_region32_t& area, const BrushObject* brush,
                        BYTE rop3) = 0;
  virtual BOOL Blit(const BlitRequest& request) = 0;
  virtual BOOL Text(const DeviceContext& dc, const TextCall& call) = 0;
  // An escape through the driver; false (and nothing done) when the driver
  // takes none.
  virtual bool Escape(ULONG escape, ULONG inputSize, void* input, ULONG outputSize, void* output, int* result) = 0;
};

// The printer of a printer DC: its device caps, the escapes its driver's
// description lists, and its driver's device.
class DcPrinter {
 public:
  virtual ~DcPrinter() = default;

  // The driver's device; null for a printer without a driver module.
  virtual PrinterDriverDevice* Device() const = 0;
  // GetDeviceCaps's value for `index`.
  virtual int DeviceCaps(int index) const = 0;
  // Whether the driver's description lists `escape`.
  virtual bool EscapeListed(int escape) const = 0;
  // The printable area in device pixels.
  virtual void PrintableSize(LONG* width, LONG* height) const = 0;
};

}  // namespace platform
