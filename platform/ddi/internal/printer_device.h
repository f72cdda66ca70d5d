// The engine's side of a printer DC: the driver's device (PDEV) and
// surface, the document and page calls, and the drawing calls of GDI
// turned into the driver's hooks with engine objects built from the DC's
// state.
//
// Life: Enable loads nothing itself; it takes an enabled driver module and
// runs DrvEnablePDEV (with the printer's DEVMODE, its name and an open
// spooler handle), DrvCompletePDEV and DrvEnableSurface; the destructor
// ends an open document as aborted, destroys the font realizations
// (DrvDestroyFont), then DrvDisableSurface and DrvDisablePDEV. Reset
// enables a new device for a DEVMODE and moves the document over
// (DrvResetPDEV).
//
// Drawing: coordinates are the DC's device pixels, whose origin is the top
// left corner of the printable area, as the driver's. Only calls the
// driver hooked on its surface (HOOK_*) reach it; the others are drawn by
// the engine on the surface's bits when it is an engine bitmap, and fail
// with ERROR_NOT_SUPPORTED on a device surface. A call the driver fails
// fails in GDI, with the driver's last error.
//
// Threads: one at a time, as the DC it belongs to.
#pragma once

#include <pixman.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ddi/internal/driver_module.h"
#include "platform/ddi/internal/engine_brush.h"
#include "platform/ddi/internal/engine_clip.h"
#include "platform/ddi/internal/engine_font.h"
#include "platform/ddi/winddi.h"
#include "platform/gdi/dc/printer_output.h"
#include "platform/gdi/drawing/path_data.h"

namespace platform::ddi {

class PrinterDevice final : public PrinterDriverDevice {
 public:
  // Null with the driver's last error (or ERROR_BAD_DRIVER) when it
  // refuses the device or its surface. `devMode` is a whole DEVMODEW.
  [[nodiscard]] static std::unique_ptr<PrinterDevice> Enable(std::shared_ptr<DriverModule> driver,
                                                             const std::u16string& printer, std::vector<BYTE> devMode);
  ~PrinterDevice() override;
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;

  // A new device for `devMode`, the document moved to it; false (this one
  // unchanged) when the driver refuses.
  [[nodiscard]] bool Reset(std::vector<BYTE> devMode);

  const GDIINFO& Info() const { return gdiInfo_; }
  SURFOBJ* Surface() const { return surface_; }

  // Documents and pages. StartDoc answers the spooler's job id (0 with the
  // last error on failure).
  DWORD StartDoc(const std::u16string& name);
  BOOL StartPage();
  BOOL EndPage();
  BOOL EndDoc(bool abort);
  bool InDocument() const { return jobId_ != 0; }
  bool InPage() const { return inPage_; }

  BOOL DrawPath(const DeviceContext& dc, const PathData& path, bool fill, bool stroke) override;
  BOOL FillArea(const DeviceContext& dc, const pixman_region32_t& area, const BrushObject* brush, BYTE rop3) override;
  BOOL Blit(const BlitRequest& request) override;
  BOOL Text(const DeviceContext& dc, const TextCall& call) override;
  // An escape through the driver's DrvEscape; false (and nothing done)
  // when the driver has none.
  bool Escape(ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output, int* result) override;

 private:
  PrinterDevice() = default;
  struct Pdev {
    HDEV hdev = nullptr;
    DHPDEV dhpdev = nullptr;
    HSURF hsurf = nullptr;
    SURFOBJ* surface = nullptr;
    GDIINFO gdi{};
    DEVINFO dev{};
  };
  [[nodiscard]] bool EnablePdev(std::vector<BYTE>& devMode, Pdev* out);
  void DisablePdev(Pdev& pdev);
  bool Hooked(FLONG hook, ULONG index) const;
  // The visible part of the page for a call, in the device's one engine
  // clip, valid until the next call asks for it. `extra` clips too; so
  // does `drawing` itself when `drawingClips` (a fill of that rectangle:
  // as an `extra` of its one box, without building the region).
  EngineClip* ClipFor(const DeviceContext& dc, const RECTL& drawing, const pixman_region32_t* extra = nullptr,
                      bool drawingClips = false);
  // A fill of `target` (well ordered, not empty) within `clip`; the driver
  // is handed a copy of `target`.
  BOOL FillClipped(const DeviceContext& dc, RECTL target, EngineClip* clip, const BrushObject* brush, BYTE rop3);
  // A path drawn with neither pen nor brush, handed to a driver that draws
  // paths with nothing to paint it with.
  BOOL HandOverUnpainted(const DeviceContext& dc, const PathData& path);
  EngineBrush* BrushFor(const DeviceContext& dc, const BrushObject* brush);
  EngineFont* FontFor(const DeviceContext& dc, const TextCall& call);
  void DestroyFonts();

  std::shared_ptr<DriverModule> driver_;
  std::u16string printer_;
  std::vector<BYTE> devMode_;
  HANDLE spooler_ = nullptr;
  Pdev pdev_;
  GDIINFO gdiInfo_{};
  SURFOBJ* surface_ = nullptr;
  DWORD jobId_ = 0;
  bool inPage_ = false;
  // Realizations of brushes (the driver's block stays with them) and of
  // fonts, kept until the device ends or they grow too many.
  // A brush is known by its address and what it paints, so that another
  // brush at the address of a deleted one is realized anew unless it
  // paints the same.
  struct BrushEntry {
    UINT style = 0;
    ULONG_PTR hatch = 0;
    COLORREF colours[3] = {0, 0, 0};
    std::vector<DWORD> pattern;
    std::unique_ptr<EngineBrush> brush;
  };
  std::map<const void*, BrushEntry> brushes_;
  std::map<std::string, std::unique_ptr<EngineFont>> fonts_;
  std::vector<std::unique_ptr<EngineBrush>> scratchBrushes_;  // for one call
  // The clip of the current call and its rectangles, kept so that a call
  // allocates nothing for them.
  EngineClip clip_;
  std::vector<RECTL> clipRects_;
};

}  // namespace platform::ddi
