// The recording test driver (see recording_driver.h).
#include "tests/platform/ddi/recording_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/base/error.h"

using vqxtest::RecordedCall;

namespace {

// Plays the printer driver's side of the DDI and notes what the engine asks of it. Most entry
// points append a RecordedCall to the shared state, fill it through the Read helpers, then succeed
// or fail as the configuration says. DrvEnableDriver hands out the function table; after that
// DrvEnablePDEV creates a TestPdev, DrvCompletePDEV stores the engine's handle in it, and
// DrvEnableSurface needs that handle. Teardown runs the other way, surface before device. The
// state is one global without a lock, so a test sets the configuration before the calls and reads
// the records after them.
vqxtest::RecordingDriverState state;

// The driver's own device record, which the engine carries around as an opaque DHPDEV.
// DrvEnablePDEV allocates it and DrvDisablePDEV deletes it, so the handle is dead after that.
struct TestPdev {
  HDEV hdev = nullptr;
  HSURF surface = nullptr;
  HPALETTE palette = nullptr;
  SIZEL paper{};
  HANDLE printer = nullptr;
};

// False (with the configured error) when the test asked this entry to fail.
bool Refused(ULONG index) {
  // The default failIndex, 0xFFFFFFFF, matches no entry point, so nothing fails until a test picks
  // an index.
  if (state.config.failIndex != index) return false;
  EngSetLastError(state.config.failError);
  return true;
}

// The reference points into a vector and dies when the next call is recorded. An entry point may
// therefore not trigger another Record while it still fills its own call.
RecordedCall& Record(ULONG index) {
  state.calls.emplace_back();
  state.calls.back().index = index;
  return state.calls.back();
}

// Copies the path out record by record, because the points belong to the engine and are only lent
// during the call.
void ReadPath(PATHOBJ* ppo, vqxtest::RecordedPath* out) {
  out->fl = ppo->fl;
  PATHOBJ_vGetBounds(ppo, &out->bounds);
  PATHOBJ_vEnumStart(ppo);
  PATHDATA data;
  bool more = true;
  while (more) {
    // FALSE marks the last record, not an empty one, so the data is still stored before the loop
    // ends. The count check below covers a path with no points at all.
    more = PATHOBJ_bEnum(ppo, &data) != FALSE;
    if (data.count == 0) break;
    out->flags.push_back(data.flags);
    out->points.emplace_back(data.pptfx, data.pptfx + data.count);
  }
}

void ReadClip(CLIPOBJ* pco, vqxtest::RecordedClip* out) {
  if (pco == nullptr) {
    // A value of its own, so that a test can tell a missing clip object from one whose complexity
    // is DC_TRIVIAL.
    out->complexity = 0xFF;
    return;
  }
  out->complexity = pco->iDComplexity;
  out->bounds = pco->rclBounds;
  // A trivial clip cuts nothing off, so its bounds are kept but there is nothing to enumerate.
  if (pco->iDComplexity == DC_TRIVIAL) return;
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  // Room for three rectangles a call, so that longer clips need several.
  struct {
    // The count followed by the rectangles is the layout CLIPOBJ_bEnum writes, so the order of
    // these two fields is fixed.
    ULONG c;
    RECTL arcl[3];
  } buffer;
  bool more = true;
  while (more) {
    // As with paths, the batch that comes with FALSE still counts. Seven rectangles need at least
    // three calls, holding 3, 3 and 1.
    more = CLIPOBJ_bEnum(pco, sizeof buffer, reinterpret_cast<ULONG*>(&buffer)) != FALSE;
    ++out->batches;
    out->rects.insert(out->rects.end(), buffer.arcl, buffer.arcl + buffer.c);
  }
}

// The block the driver realizes a brush into: plain data, since the engine
// frees it without running a destructor.
struct RealizedBlock {
  // Holds up to 64 translated pixels, which is exactly one 8 x 8 pattern. DrvRealizeBrush fills
  // the block and ReadBrush copies it out.
  ULONG hatch;
  ULONG format;
  SIZEL size;
  ULONG count;
  ULONG colours[64];
};

void ReadBrush(BRUSHOBJ* pbo, vqxtest::RecordedBrush* out) {
  // A null brush leaves present false, which sets it apart from a solid brush of colour 0.
  if (pbo == nullptr) return;
  out->present = true;
  out->solid = pbo->iSolidColor;
  // 0xFFFFFFFF means the brush has no single colour and must be realized; a solid brush stops
  // here.
  if (pbo->iSolidColor != 0xFFFFFFFF) return;
  // Asking for the realization makes the engine call DrvRealizeBrush if the brush has none yet, so
  // this line can re-enter the driver. Null comes back when that fails, and realized then stays
  // false.
  auto* realized = static_cast<const RealizedBlock*>(BRUSHOBJ_pvGetRbrush(pbo));
  if (realized == nullptr) return;
  out->realized = true;
  out->realization.hatch = realized->hatch;
  out->realization.format = realized->format;
  out->realization.size = realized->size;
  out->realization.colours.assign(realized->colours, realized->colours + realized->count);
}

// The pixels of a rectangle of an engine bitmap through a translation.
std::vector<ULONG> ReadPixels(SURFOBJ* pso, XLATEOBJ* pxlo, const RECTL& r) {
  std::vector<ULONG> out;
  for (LONG y = r.top; y < r.bottom; ++y) {
    // The stride is signed and the product is taken as ptrdiff_t, so a bitmap whose rows run
    // upwards in memory, with a negative lDelta, is still read from its top row.
    const BYTE* row = static_cast<const BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta;
    for (LONG x = r.left; x < r.right; ++x) {
      ULONG value = 0;
      switch (pso->iBitmapFormat) {
        case BMF_1BPP:
          // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 7 - 2 =
          // 5.
          value = (row[x >> 3] >> (7 - (x & 7))) & 1;
          break;
        case BMF_8BPP:
          value = row[x];
          break;
        case BMF_24BPP:
          // The first byte in memory becomes the low byte of the value; the 32-bit case does the
          // same and drops the fourth byte.
          value = row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
          break;
        case BMF_32BPP:
          value = row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16);
          break;
        default:
          break;
      }
      out.push_back(XLATEOBJ_iXlate(pxlo, value));
    }
  }
  return out;
}

void ReadSource(SURFOBJ* pso, XLATEOBJ* pxlo, const RECTL& r, RecordedCall* call) {
  if (pso == nullptr) return;
  // Format and size are kept even when the rectangle is over 4096 pixels (64 x 64) or reaches
  // outside the bitmap. In those cases sourceColours stays empty, and ReadPixels never runs past
  // the bitmap.
  call->hasSource = true;
  call->sourceFormat = pso->iBitmapFormat;
  call->sourceSize = pso->sizlBitmap;
  // Small sources are read whole; a test's images are small.
  if (static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top) <= 4096 && r.left >= 0 && r.top >= 0 &&
      r.right <= pso->sizlBitmap.cx && r.bottom <= pso->sizlBitmap.cy)
    call->sourceColours = ReadPixels(pso, pxlo, r);
}

}  // namespace

extern "C" {

vqxtest::RecordingDriverState* RecordingDriverState() { return &state; }

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                     ULONG cjDevInfo, DEVINFO* pdi, HDEV, LPWSTR, HANDLE hDriver) {
  RecordedCall& call = Record(INDEX_DrvEnablePDEV);
  call.name = pwszLogAddress ? pwszLogAddress : u"";
  // The call is recorded before this check, so a refused call still shows up in the sequence.
  if (Refused(INDEX_DrvEnablePDEV)) return nullptr;
  if (cjCaps < sizeof(GDIINFO) || cjDevInfo < sizeof(DEVINFO) || phsurfPatterns == nullptr) {
    EngSetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nullptr;
  }
  // A positive print quality is a resolution in dots per inch. Negative values are the DMRES_
  // quality levels, which carry no number of dots, so they fall back to the configured resolution.
  const LONG r = pdm && pdm->dmPrintQuality > 0 ? pdm->dmPrintQuality : state.config.resolution;
  const bool landscape = pdm && pdm->dmOrientation == DMORIENT_LANDSCAPE;
  auto* pdev = new TestPdev();
  // Kept for DrvStartDoc, which writes to the print job through it.
  pdev->printer = hDriver;
  // Letter with quarter-inch margins.
  pdev->paper = landscape ? SIZEL{r * 11, r * 17 / 2} : SIZEL{r * 17 / 2, r * 11};
  // Portrait letter at 300 dpi gives paper of 2550 x 3300, an offset of 75 on both axes and a
  // printable area of 2400 x 3150: r / 2 takes off both margins at once.
  GDIINFO gdi{};
  gdi.ulVersion = 0x5040;
  gdi.ulTechnology = DT_RASPRINTER;
  gdi.ulLogPixelsX = gdi.ulLogPixelsY = static_cast<ULONG>(r);
  gdi.ptlPhysOffset = POINTL{r / 4, r / 4};
  gdi.szlPhysSize = pdev->paper;
  gdi.ulHorzRes = static_cast<ULONG>(pdev->paper.cx - r / 2);
  gdi.ulVertRes = static_cast<ULONG>(pdev->paper.cy - r / 2);
  gdi.cBitsPixel = 24;
  gdi.cPlanes = 1;
  gdi.xStyleStep = state.config.styleStep[0];
  gdi.yStyleStep = state.config.styleStep[1];
  gdi.denStyleStep = state.config.styleStep[2];
  // The caller passes the block as an array of ULONG, so the structure is built locally and copied
  // in. The size check above makes sure it fits.
  std::memcpy(pdevcaps, &gdi, sizeof gdi);
  DEVINFO dev{};
  dev.flGraphicsCaps = GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL;
  dev.iDitherFormat = BMF_24BPP;
  // The device owns this palette; DrvDisablePDEV deletes it.
  pdev->palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  dev.hpalDefault = pdev->palette;
  *pdi = dev;
  return reinterpret_cast<DHPDEV>(pdev);
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  Record(INDEX_DrvCompletePDEV);
  // The engine's handle does not exist yet during DrvEnablePDEV. DrvEnableSurface passes it to
  // EngAssociateSurface, so this call must come first.
  reinterpret_cast<TestPdev*>(dhpdev)->hdev = hdev;
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  Record(INDEX_DrvEnableSurface);
  if (Refused(INDEX_DrvEnableSurface)) return nullptr;
  auto* pdev = reinterpret_cast<TestPdev*>(dhpdev);
  if (state.config.bitmapSurface) {
    // Printable area only: the engine draws in its coordinates.
    const LONG r = state.config.resolution;
    SIZEL size{pdev->paper.cx - r / 2, pdev->paper.cy - r / 2};
    pdev->surface = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
  } else {
    // A device surface has no pixels of its own and covers the whole paper, margins included,
    // unlike the bitmap above.
    pdev->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), pdev->paper, BMF_24BPP);
  }
  // The hooks decide which drawing calls reach this driver; the engine draws the others itself,
  // which works on a bitmap surface.
  if (pdev->surface == nullptr || !EngAssociateSurface(pdev->surface, pdev->hdev, state.config.hooks)) return nullptr;
  // Lets a test look at the pixels the engine drew. DrvDisableSurface clears the pointer, so read
  // it before then.
  state.lastSurface = EngLockSurface(pdev->surface);
  return pdev->surface;
}

void DrvDisableSurface(DHPDEV dhpdev) {
  Record(INDEX_DrvDisableSurface);
  auto* pdev = reinterpret_cast<TestPdev*>(dhpdev);
  // The handle is null when enabling was refused or creation failed. Clearing it afterwards keeps
  // a second call from deleting the surface twice.
  if (pdev->surface) EngDeleteSurface(pdev->surface);
  pdev->surface = nullptr;
  state.lastSurface = nullptr;
}

// Must follow DrvDisableSurface, which still reads the record freed here.
void DrvDisablePDEV(DHPDEV dhpdev) {
  Record(INDEX_DrvDisablePDEV);
  auto* pdev = reinterpret_cast<TestPdev*>(dhpdev);
  EngDeletePalette(pdev->palette);
  delete pdev;
}

// Moves nothing from the old device to the new one; it only records the call and its outcome.
BOOL DrvResetPDEV(DHPDEV, DHPDEV) {
  Record(INDEX_DrvResetPDEV);
  return !Refused(INDEX_DrvResetPDEV);
}

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  RecordedCall& call = Record(INDEX_DrvStartDoc);
  call.name = pwszDocName ? pwszDocName : u"";
  call.job = dwJobId;
  // For this entry, flags says whether the surface led back to a TestPdev. The write below depends
  // on it, as it needs the printer handle.
  call.flags = pso && pso->dhpdev ? 1 : 0;
  if (Refused(INDEX_DrvStartDoc)) return FALSE;
  std::string& data = state.config.startDocData;
  if (!data.empty() && call.flags != 0) {
    auto* pdev = reinterpret_cast<TestPdev*>(pso->dhpdev);
    // Cleared first, so that writeError can only come from this write and not from something
    // earlier.
    SetLastError(ERROR_SUCCESS);
    call.writeResult = EngWritePrinter(pdev->printer, data.data(), static_cast<DWORD>(data.size()), &call.written);
    call.writeError = GetLastError();
  }
  return TRUE;
}

BOOL DrvStartPage(SURFOBJ*) {
  Record(INDEX_DrvStartPage);
  return !Refused(INDEX_DrvStartPage);
}

BOOL DrvSendPage(SURFOBJ*) {
  Record(INDEX_DrvSendPage);
  return !Refused(INDEX_DrvSendPage);
}

BOOL DrvEndDoc(SURFOBJ*, FLONG fl) {
  Record(INDEX_DrvEndDoc).flags = fl;
  return !Refused(INDEX_DrvEndDoc);
}

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo, ULONG iHatch) {
  // Only counted, not recorded: this runs inside ReadBrush, while the outer entry point still
  // holds a reference into calls, and a new record could move the vector under it.
  ++state.brushRealizations;
  if (Refused(INDEX_DrvRealizeBrush)) return FALSE;
  // The engine owns this memory and returns the same block from BRUSHOBJ_pvGetRbrush later, so the
  // driver never frees it.
  auto* block = static_cast<RealizedBlock*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(RealizedBlock)));
  if (block == nullptr) return FALSE;
  block->hatch = iHatch;
  block->format = psoPattern->iBitmapFormat;
  block->size = psoPattern->sizlBitmap;
  const std::vector<ULONG> colours =
      ReadPixels(psoPattern, pxlo, RECTL{0, 0, psoPattern->sizlBitmap.cx, psoPattern->sizlBitmap.cy});
  // Larger patterns are cut to fit the block: of a 16 x 16 pattern's 256 pixels, the first 64
  // stay, which are its top four rows.
  block->count = static_cast<ULONG>(std::min<size_t>(colours.size(), 64));
  std::copy(colours.begin(), colours.begin() + block->count, block->colours);
  return TRUE;
}

BOOL DrvStrokePath(SURFOBJ*, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL*, LINEATTRS* plineattrs,
                   MIX mix) {
  RecordedCall& call = Record(INDEX_DrvStrokePath);
  ReadPath(ppo, &call.path);
  ReadClip(pco, &call.clip);
  ReadBrush(pbo, &call.brush);
  call.line = *plineattrs;
  // The style array belongs to the engine, so its elements are copied and the pointer in the
  // recorded copy is cleared; otherwise it would dangle once this call returns.
  call.style.assign(plineattrs->pstyle, plineattrs->pstyle + plineattrs->cstyle);
  call.line.pstyle = nullptr;
  call.xformKind = XFORMOBJ_iGetXform(pxo, &call.xform);
  call.mix = mix;
  // Path entry points have three answers. FALSE would ask the engine to break the path into
  // simpler calls, so a real failure has to be -1.
  return Refused(INDEX_DrvStrokePath) ? static_cast<BOOL>(0xFFFFFFFF) : TRUE;
}

BOOL DrvFillPath(SURFOBJ*, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix, FLONG flOptions) {
  RecordedCall& call = Record(INDEX_DrvFillPath);
  ReadPath(ppo, &call.path);
  ReadClip(pco, &call.clip);
  // The interior goes to fill; brush is kept for strokes, so DrvStrokeAndFillPath can record both.
  ReadBrush(pbo, &call.fill);
  call.mix = mix;
  call.options = flOptions;
  return Refused(INDEX_DrvFillPath) ? static_cast<BOOL>(0xFFFFFFFF) : TRUE;
}

BOOL DrvStrokeAndFillPath(SURFOBJ*, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL*, MIX mixFill, FLONG flOptions) {
  RecordedCall& call = Record(INDEX_DrvStrokeAndFillPath);
  ReadPath(ppo, &call.path);
  ReadClip(pco, &call.clip);
  ReadBrush(pboStroke, &call.brush);
  ReadBrush(pboFill, &call.fill);
  call.line = *plineattrs;
  call.line.pstyle = nullptr;
  call.xformKind = XFORMOBJ_iGetXform(pxo, &call.xform);
  call.mix = mixFill;
  call.options = flOptions;
  return Refused(INDEX_DrvStrokeAndFillPath) ? static_cast<BOOL>(0xFFFFFFFF) : TRUE;
}

BOOL DrvBitBlt(SURFOBJ*, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc,
               POINTL*, BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
  RecordedCall& call = Record(INDEX_DrvBitBlt);
  ReadClip(pco, &call.clip);
  ReadBrush(pbo, &call.fill);
  call.target = *prclTrg;
  call.rop = rop4;
  // Raster operations that use no source come with a null surface, and the source point is then
  // not read.
  if (psoSrc) {
    call.sourcePoint = *pptlSrc;
    // The source has the size of the target: a target from 10 to 30 with source x 5 reads 5 to 25.
    const RECTL r{pptlSrc->x, pptlSrc->y, pptlSrc->x + prclTrg->right - prclTrg->left,
                  pptlSrc->y + prclTrg->bottom - prclTrg->top};
    ReadSource(psoSrc, pxlo, r, &call);
  }
  return !Refused(INDEX_DrvBitBlt);
}

BOOL DrvCopyBits(SURFOBJ*, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, POINTL* pptlSrc) {
  RecordedCall& call = Record(INDEX_DrvCopyBits);
  ReadClip(pco, &call.clip);
  call.target = *prclDst;
  call.sourcePoint = *pptlSrc;
  const RECTL r{pptlSrc->x, pptlSrc->y, pptlSrc->x + prclDst->right - prclDst->left,
                pptlSrc->y + prclDst->bottom - prclDst->top};
  ReadSource(psoSrc, pxlo, r, &call);
  return !Refused(INDEX_DrvCopyBits);
}

BOOL DrvStretchBlt(SURFOBJ*, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT*, POINTL*,
                   RECTL* prclDst, RECTL* prclSrc, POINTL*, ULONG iMode) {
  RecordedCall& call = Record(INDEX_DrvStretchBlt);
  ReadClip(pco, &call.clip);
  call.target = *prclDst;
  // Stretching has its own source rectangle, so this one may differ in size from the target.
  call.source = *prclSrc;
  call.options = iMode;
  ReadSource(psoSrc, pxlo, *prclSrc, &call);
  return !Refused(INDEX_DrvStretchBlt);
}

BOOL DrvTextOut(SURFOBJ*, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL*, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                BRUSHOBJ* pboOpaque, POINTL*, MIX mix) {
  RecordedCall& call = Record(INDEX_DrvTextOut);
  ReadClip(pco, &call.clip);
  ReadBrush(pboFore, &call.brush);
  ReadBrush(pboOpaque, &call.fill);
  call.mix = mix;
  call.accel = pstro->flAccel;
  call.charInc = pstro->ulCharInc;
  call.background = pstro->rclBkGround;
  if (pstro->pwszOrg) call.text.assign(pstro->pwszOrg, pstro->cGlyphs);
  // With pgp set, the glyph positions are there in one array. Otherwise they come in batches, and
  // flags counts the batches.
  if (pstro->pgp) {
    call.glyphs.assign(pstro->pgp, pstro->pgp + pstro->cGlyphs);
  } else {
    STROBJ_vEnumStart(pstro);
    ULONG count = 0;
    GLYPHPOS* glyphs = nullptr;
    bool more = true;
    while (more) {
      more = STROBJ_bEnum(pstro, &count, &glyphs) != FALSE;
      // Copied at once, since the next enumeration call may reuse the engine's array.
      call.glyphs.insert(call.glyphs.end(), glyphs, glyphs + count);
      call.flags += 1;  // batches
    }
  }
  if (prclOpaque) call.hasOpaque = true, call.opaque = *prclOpaque;
  call.codePage = STROBJ_dwGetCodePage(pstro);
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  // The metrics hold the name as a byte offset from their own start, hence the step through a BYTE
  // pointer.
  call.family = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
  call.weight = ifi->usWinWeight;
  call.fsType = ifi->fsType;
  call.fsSelection = ifi->fsSelection;
  call.unitsPerEm = ifi->fwdUnitsPerEm;
  call.fontType = pfo->flFontType;
  call.fontUniq = pfo->iUniq;
  // One em upwards in font units, put through the font's transform, shows size and rotation
  // together: with 2048 units per em and a scale to 50 pixels, the result is 50 long.
  POINTL em{0, -ifi->fwdUnitsPerEm};
  XFORMOBJ_bApplyXform(FONTOBJ_pxoGetXform(pfo), XF_LTOL, 1, &em, &call.emVector);
  ULONG size = 0;
  const BYTE* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(pfo, &size));
  call.fontFileSize = size;
  // Bytes 00 01 00 00 give 0x00010000, and the letters OTTO give 0x4F54544F. Without a file or
  // with fewer than four bytes the tag stays 0.
  if (file && size >= 4) call.fontFileTag = (file[0] << 24) | (file[1] << 16) | (file[2] << 8) | file[3];
  // The realization's record lives with the font object.
  if (pfo->pvConsumer == nullptr) pfo->pvConsumer = new ULONG(pfo->iUniq);
  return !Refused(INDEX_DrvTextOut);
}

// Frees the record that the first DrvTextOut with this font allocated. A font that was never drawn
// has a null pointer here, which delete accepts.
void DrvDestroyFont(FONTOBJ* pfo) {
  Record(INDEX_DrvDestroyFont).job = pfo->iUniq;
  delete static_cast<ULONG*>(pfo->pvConsumer);
  pfo->pvConsumer = nullptr;
}

// Asks for glyphs as bitmaps. The query leaves no record, so it does not appear in a test's
// expected sequence.
ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }

// Answers the escape number plus the first input byte, and writes one
// output byte when it has room.
ULONG DrvEscape(SURFOBJ*, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  RecordedCall& call = Record(INDEX_DrvEscape);
  call.job = iEsc;
  call.flags = cjOut;
  // Empty input counts as 0 and pvIn is not touched. Escape 4 with a first byte of 3 answers 7.
  const BYTE first = cjIn > 0 ? *static_cast<const BYTE*>(pvIn) : 0;
  if (cjOut > 0) *static_cast<BYTE*>(pvOut) = 0x5A;
  return iEsc + first;
}

BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  // Static because the engine gets a pointer to the table and uses it after this function has
  // returned.
  static DRVFN table[] = {
      {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(&DrvEnablePDEV)},
      {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(&DrvCompletePDEV)},
      {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(&DrvDisablePDEV)},
      {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(&DrvEnableSurface)},
      {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(&DrvDisableSurface)},
      {INDEX_DrvResetPDEV, reinterpret_cast<PFN>(&DrvResetPDEV)},
      {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&DrvStartDoc)},
      {INDEX_DrvStartPage, reinterpret_cast<PFN>(&DrvStartPage)},
      {INDEX_DrvSendPage, reinterpret_cast<PFN>(&DrvSendPage)},
      {INDEX_DrvEndDoc, reinterpret_cast<PFN>(&DrvEndDoc)},
      {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(&DrvRealizeBrush)},
      {INDEX_DrvStrokePath, reinterpret_cast<PFN>(&DrvStrokePath)},
      {INDEX_DrvFillPath, reinterpret_cast<PFN>(&DrvFillPath)},
      {INDEX_DrvStrokeAndFillPath, reinterpret_cast<PFN>(&DrvStrokeAndFillPath)},
      {INDEX_DrvBitBlt, reinterpret_cast<PFN>(&DrvBitBlt)},
      {INDEX_DrvCopyBits, reinterpret_cast<PFN>(&DrvCopyBits)},
      {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(&DrvStretchBlt)},
      {INDEX_DrvTextOut, reinterpret_cast<PFN>(&DrvTextOut)},
      {INDEX_DrvDestroyFont, reinterpret_cast<PFN>(&DrvDestroyFont)},
      {INDEX_DrvGetGlyphMode, reinterpret_cast<PFN>(&DrvGetGlyphMode)},
      {INDEX_DrvEscape, reinterpret_cast<PFN>(&DrvEscape)},
  };
  // Recorded before the version check, so a refused start can be seen as well.
  Record(vqxtest::kDrvEnableDriverCall);
  if (iEngineVersion < DDI_DRIVER_VERSION_NT4 || cj < sizeof(DRVENABLEDATA)) return FALSE;
  pded->iDriverVersion = DDI_DRIVER_VERSION_NT5;
  pded->c = sizeof table / sizeof table[0];
  pded->pdrvfn = table;
  return TRUE;
}

// Leaves the state alone, so the recorded calls can still be read afterwards.
void DrvDisableDriver() { Record(INDEX_DrvDisableDriver); }

}  // extern "C"
