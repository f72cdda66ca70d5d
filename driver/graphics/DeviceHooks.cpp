// The driver's exports, its hook table, and the hooks of the device's life:
// creating, completing, resetting and destroying the device, its surface,
// and the font questions the driver answers with constants.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "driver/graphics/DeviceCaps.h"
#include "driver/graphics/DocumentLifecycle.h"
#include "driver/graphics/DriverPdev.h"
#include "platform/base/error.h"
#include "platform/registry/registry.h"
#include "platform/spooler/winspool.h"
#include "support/gdi/printer/CPrinter.h"
#include "support/system/paper/DevModeMerge.h"
#include "support/system/paper/XdmPaper.h"

#ifndef ERROR_BAD_DRIVER_LEVEL
// Defined here only when the included headers lack it.
#define ERROR_BAD_DRIVER_LEVEL 119L
#endif

namespace {

constexpr ULONG kDriverVersion = DDI_DRIVER_VERSION_NT5;  // a user-mode driver
constexpr ULONG kLowestEngineVersion = DDI_DRIVER_VERSION_NT4;
constexpr ULONG kQueryUserModeSize = sizeof(DWORD);
constexpr ULONG kGlyphBitmaps = FO_GLYPHBITS;
constexpr LONG kNoFontData = -1;  // DDI_ERROR

// The calls the engine makes on the device surface.
constexpr FLONG kSurfaceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS | HOOK_TEXTOUT | HOOK_STROKEPATH |
                                HOOK_FILLPATH | HOOK_STROKEANDFILLPATH;

// The cast drops the function's signature, so the compiler cannot check a table entry: the index
// must name the very function beside it, since the engine calls through the pointer with that
// index's parameters.
template <class F>
PFN Hook(F function) {
  return reinterpret_cast<PFN>(function);
}

// The engine finds a hook by its index, not by its position, so entries may stand in any order.
// DrvEnableDriver hands out the address of this table, which therefore needs static storage, and
// takes the count from its size.
const DRVFN kHookTable[] = {
    {INDEX_DrvEnablePDEV, Hook(DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, Hook(DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, Hook(DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Hook(DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Hook(DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Hook(DrvDisableSurface)},
    {INDEX_DrvSendPage, Hook(DrvSendPage)},
    {INDEX_DrvStartPage, Hook(DrvStartPage)},
    {INDEX_DrvStartDoc, Hook(DrvStartDoc)},
    {INDEX_DrvEndDoc, Hook(DrvEndDoc)},
    {INDEX_DrvBitBlt, Hook(DrvBitBlt)},
    {INDEX_DrvCopyBits, Hook(DrvCopyBits)},
    {INDEX_DrvStretchBlt, Hook(DrvStretchBlt)},
    {INDEX_DrvTextOut, Hook(DrvTextOut)},
    {INDEX_DrvDestroyFont, Hook(DrvDestroyFont)},
    {INDEX_DrvRealizeBrush, Hook(DrvRealizeBrush)},
    {INDEX_DrvStrokePath, Hook(DrvStrokePath)},
    {INDEX_DrvFillPath, Hook(DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Hook(DrvStrokeAndFillPath)},
    {INDEX_DrvGetGlyphMode, Hook(DrvGetGlyphMode)},
    {INDEX_DrvQueryFont, Hook(DrvQueryFont)},
    {INDEX_DrvQueryFontTree, Hook(DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, Hook(DrvQueryFontData)},
    {INDEX_DrvQueryAdvanceWidths, Hook(DrvQueryAdvanceWidths)},
    {INDEX_DrvFontManagement, Hook(DrvFontManagement)},
    {INDEX_DrvDrawEscape, Hook(DrvDrawEscape)},
    {INDEX_DrvEscape, Hook(DrvEscape)},
};

// Copies at most `limit` characters of `text` (null: none) into `out`
// (MAX_PATH characters), terminated; false when nothing was copied.
bool CopyPrinterName(LPWSTR out, LPCWSTR text, size_t limit) {
  // `limit` keeps the scan inside fixed arrays such as dmDeviceName, which may lack a terminator.
  // MAX_PATH - 1 leaves room for the one written below, so `out` is a valid string even when
  // nothing is copied.
  size_t length = 0;
  while (text != nullptr && length < limit && length < MAX_PATH - 1 && text[length] != 0) ++length;
  if (length != 0) std::char_traits<char16_t>::copy(out, text, length);
  out[length] = 0;
  return length != 0;
}

// The printer's name: the spooler's, else the application DEVMODE's
// device name, else the engine's device name.
void FindPrinterName(HANDLE printer, const DEVMODEW* devMode, LPCWSTR deviceName, LPWSTR out) {
  out[0] = 0;
  // The block belongs to this function: the name is copied out before it is freed. An empty
  // spooler name counts as none and lets the next source try.
  if (PRINTER_INFO_2* info = CPrinter::GetPrinterInfo2(printer, true)) {
    const bool named = CopyPrinterName(out, info->pPrinterName, MAX_PATH);
    free(info);
    if (named) return;
  }
  if (devMode != nullptr && CopyPrinterName(out, devMode->dmDeviceName, CCHDEVICENAME)) return;
  CopyPrinterName(out, deviceName, MAX_PATH);
}

// The printer's name where there is no spooler to ask: the log address,
// else the application DEVMODE's device name, else the engine's device
// name.
void FindPrinterNameWithoutSpooler(LPCWSTR logAddress, const DEVMODEW* devMode, LPCWSTR deviceName, LPWSTR out) {
  if (CopyPrinterName(out, logAddress, MAX_PATH)) return;
  if (devMode != nullptr && CopyPrinterName(out, devMode->dmDeviceName, CCHDEVICENAME)) return;
  CopyPrinterName(out, deviceName, MAX_PATH);
}

// The printer's default paper, as its printer set-up stored it; Letter
// when it holds none.
SHORT PrinterDefaultPaper(HANDLE printer) {
  // A writable array, because the engine call takes the value name as a non-const string.
  WCHAR value[] = u"DefaultPaperSize";
  DWORD type = 0, paper = 0, needed = 0;
  const DWORD status = EngGetPrinterData(printer, value, &type, reinterpret_cast<BYTE*>(&paper), sizeof paper, &needed);
  // The value must be a DWORD that fits the signed dmPaperSize: 0x7FFF is the highest accepted, as
  // 0x8000 would turn negative in the cast.
  if (status != ERROR_SUCCESS || type != REG_DWORD || needed != sizeof paper || paper == 0 || paper > 0x7FFF) {
    return DMPAPER_LETTER;
  }
  return static_cast<SHORT>(paper);
}

// The job DEVMODE's defaults of a device whose output goes into the print
// job: the printer's default paper, and neither the creating program (the
// process is the spooler's, not the application's) nor a default font.
void InitDefaultDevModeWithoutSpooler(HANDLE printer, LPCWSTR printerName, XDM& out) {
  InitDefaultDevMode(printerName, out);
  // The field flags are saved here and put back once paper and form name are set, so they stay as
  // InitDefaultDevMode left them.
  const DWORD fields = out.dm.dmFields;
  out.dm.dmPaperSize = PrinterDefaultPaper(printer);
  SetFormNameFromPaperSize(out);
  out.dm.dmFields = fields;
  std::memset(out.priv.XdmAppName, 0, sizeof out.priv.XdmAppName);
  std::memset(out.priv.DefaultFont, 0, sizeof out.priv.DefaultFont);
  // The flag goes together with the cleared name. Unless the application's DEVMODE brings a font,
  // BuildDevInfo then falls back to its fixed face.
  out.priv.XdmPrivateMask &= ~static_cast<DWORD>(XDMF_DEFAULTFONT);
}

// Serves both a device whose creation failed half-way and one the engine disables. The resources
// go first, while the object still holds their handles.
void DestroyPdev(DriverPdev* pdev) {
  ReleasePdevResources(*pdev);
  delete pdev;
}

}  // namespace

extern "C" {

BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  if (iEngineVersion < kLowestEngineVersion) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  if (cj < sizeof(DRVENABLEDATA) || pded == nullptr) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Into the print job the driver reports the lowest version it accepts from an engine, otherwise
  // that of a user-mode driver.
  pded->iDriverVersion = KernelRoad() ? kLowestEngineVersion : kDriverVersion;
  pded->c = static_cast<ULONG>(std::size(kHookTable));
  // The cast is needed only because the structure's member is not const.
  pded->pdrvfn = const_cast<DRVFN*>(kHookTable);
  return TRUE;
}

BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  if (dwMode != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The size is reported before the buffer is checked, so a caller may pass a null buffer first,
  // read the size from the failed call and ask again.
  if (pcbNeeded != nullptr) *pcbNeeded = kQueryUserModeSize;
  if (pBuffer == nullptr || cbBuf < kQueryUserModeSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const DWORD userMode = KernelRoad() ? 0 : 1;
  std::memcpy(pBuffer, &userMode, sizeof userMode);
  return TRUE;
}

// DrvEnableDriver allocates nothing, so there is nothing to give back.
void DrvDisableDriver() {}

// Builds the device in a fixed order: printer name, default DEVMODE, the application's DEVMODE
// merged over it, then the capabilities computed from the result. Any change to the DEVMODE has to
// come before BuildGdiInfo, or the engine would be told a geometry that differs from the one
// DrvEnableSurface uses later.
DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                     ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV /*hdev*/, LPWSTR pwszDeviceName,
                     HANDLE hDriver) {
  // Declared outside the lambda so that a half-built device can still be reached and destroyed
  // below when the result is null.
  DriverPdev* made = nullptr;
  const DHPDEV result = RunHook<DHPDEV>(nullptr, nullptr, false, [&]() -> DHPDEV {
    made = new (std::nothrow) DriverPdev;
    if (made == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    made->printer = hDriver;
    if (KernelRoad()) {
      FindPrinterNameWithoutSpooler(pwszLogAddress, pdm, pwszDeviceName, made->printerName);
      InitDefaultDevModeWithoutSpooler(hDriver, made->printerName, made->devMode);
    } else {
      FindPrinterName(hDriver, pdm, pwszDeviceName, made->printerName);
      InitDefaultDevMode(made->printerName, made->devMode);
    }
    if (pdm != nullptr) MergeDevMode(pdm, made->devMode);
    GDIINFO gdiInfo;
    BuildGdiInfo(made->devMode, &gdiInfo);
    // The engine's buffer may be shorter than the structure, so only the part that fits is copied;
    // a longer buffer keeps its tail untouched.
    if (pdevcaps != nullptr) std::memcpy(pdevcaps, &gdiInfo, std::min<size_t>(cjCaps, sizeof gdiInfo));
    DEVINFO devInfo;
    BuildDevInfo(made->devMode, &devInfo);
    made->palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    // The engine gets the handle, but the device keeps it too; BuildDevInfo left this field 0.
    devInfo.hpalDefault = made->palette;
    if (pdi != nullptr) std::memcpy(pdi, &devInfo, std::min<size_t>(cjDevInfo, sizeof devInfo));
    // The driver supplies no surfaces of its own for the engine's hatch patterns.
    if (phsurfPatterns != nullptr) std::fill(phsurfPatterns, phsurfPatterns + cPat, nullptr);
    if (!AllocatePdevResources(*made)) return nullptr;
    return reinterpret_cast<DHPDEV>(made);
  });
  if (result == nullptr && made != nullptr) DestroyPdev(made);
  return result;
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  // DrvEnableSurface needs this handle to associate its surface, so this call has to come first.
  if (auto* pdev = reinterpret_cast<DriverPdev*>(dhpdev)) pdev->engineDevice = hdev;
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<DriverPdev*>(dhpdev);
  // The signature tells a live device of this driver from some other pointer before anything else
  // in it is used.
  if (pdev == nullptr || pdev->signature != kPdevSignature) return nullptr;
  return RunHook<HSURF>(nullptr, nullptr, false, [&]() -> HSURF {
    SIZE dots = {}, mm = {};
    GetXdmPaperSize(pdev->devMode, &dots, &mm);
    // The surface covers the whole paper, not just the printable area, and carries the device
    // pointer as its handle.
    HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), SIZEL{dots.cx, dots.cy}, BMF_24BPP);
    if (surface == nullptr) return nullptr;
    // Without the association the engine would not route the drawing calls to the hooks. On
    // failure the new surface is deleted and pdev->surface is not set.
    if (!EngAssociateSurface(surface, pdev->engineDevice, kSurfaceHooks)) {
      (void)EngDeleteSurface(surface);
      return nullptr;
    }
    pdev->surface = surface;
    return surface;
  });
}

void DrvDisableSurface(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<DriverPdev*>(dhpdev);
  if (pdev == nullptr || pdev->signature != kPdevSignature || pdev->surface == nullptr) return;
  (void)EngDeleteSurface(pdev->surface);
  // Cleared so that a second call finds no surface and returns early instead of deleting it twice.
  pdev->surface = nullptr;
}

// Lets a document go on when the application changes its DEVMODE between pages: the new device
// keeps its own DEVMODE and palette and takes over the open document.
BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  auto* from = reinterpret_cast<DriverPdev*>(dhpdevOld);
  auto* to = reinterpret_cast<DriverPdev*>(dhpdevNew);
  // With one device missing, or both the same, there is nothing to hand over, which counts as
  // success.
  if (from == nullptr || to == nullptr || from == to) return TRUE;
  // The new device's own document state and buffers give way to the old
  // device's; the palette stays with the device that reported it.
  HPALETTE palette = std::exchange(to->palette, nullptr);
  ReleasePdevResources(*to);
  to->palette = palette;
  // Moved rather than copied, so that the document has one owner and does not go down with the old
  // device when that is disabled.
  to->document = std::move(from->document);
  to->clipEnumBuffer = std::move(from->clipEnumBuffer);
  to->fontTableNode = std::move(from->fontTableNode);
  // The writer arrives with the old device's compression setting, so it is set again from the new
  // DEVMODE.
  if (to->document) to->Writer().SetCompression((to->devMode.priv.Compression & XDMC_DEFLATE) != 0);
  return TRUE;
}

void DrvDisablePDEV(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<DriverPdev*>(dhpdev);
  // Reading the signature requires memory that is still allocated, so the handle must not be used
  // again after this call.
  if (pdev == nullptr || pdev->signature != kPdevSignature) return;
  DestroyPdev(pdev);
}

// Asks the engine for glyphs as bitmaps, whatever the font.
ULONG DrvGetGlyphMode(DHPDEV /*dhpdev*/, FONTOBJ* /*pfo*/) { return kGlyphBitmaps; }

IFIMETRICS* DrvQueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*) { return nullptr; }

PVOID DrvQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) { return nullptr; }

// This answer means failure; 0 could be read as a size.
LONG DrvQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) { return kNoFontData; }

BOOL DrvQueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) { return FALSE; }

ULONG DrvFontManagement(SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) { return 0; }

// Zero reports that no drawing escape is supported.
ULONG DrvDrawEscape(SURFOBJ*, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) { return 0; }

}  // extern "C"
