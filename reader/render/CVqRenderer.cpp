// CVqRenderer: page drawing, the DC's state around a page, and clipping.
#include "reader/render/CVqRenderer.h"

#include <cstring>
#include <new>

#include "formats/spool/SpoolGeometry.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text_out.h"
#include "support/base/ProductInfo.h"
#include "support/gdi/DeviceQueries.h"

namespace {

// The dither DIB: a BITMAPINFOHEADER, two colours (black, white), 8 rows of
// 4 bytes.
constexpr DWORD kDitherInfoSize = 40 + 2 * 4 + 8 * 4;

// The memset already makes colour 0 black and the eight rows zero; white goes in at offset 44, the
// second colour after the 40-byte header.
void FillDitherInfo(BYTE* info) {
  std::memset(info, 0, kDitherInfoSize);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = 8;
  header.biHeight = 8;
  header.biPlanes = 1;
  header.biBitCount = 1;
  std::memcpy(info, &header, sizeof header);
  const BYTE white[4] = {0xFF, 0xFF, 0xFF, 0};
  std::memcpy(info + sizeof header + 4, white, sizeof white);
}

}  // namespace

CVqRenderer::CVqRenderer() : CVqPlayer(FALSE) {
  ditherBrushInfo_.reset(new (std::nothrow) BYTE[kDitherInfoSize]);
  if (ditherBrushInfo_) FillDitherInfo(ditherBrushInfo_.get());
}

// Outside a page nothing is selected or saved: the regions, pen, brush and
// font still held are leftovers of a page that did not end (a DrawPage
// cannot leave any), deleted with the members.
CVqRenderer::~CVqRenderer() = default;

// --- Page drawing -----------------------------------------------------------------

int CVqRenderer::DrawPage(UINT page, HDC dc, const RECT* target, int fitMode, int forceOffscreen, HBITMAP* cache) {
  // Maps the page, picks the surface, saves the DC's state, plays the records and puts the DC
  // back. targetDc_ names the surface while this runs: the caller's DC, or an offscreen one whose
  // picture is copied or handed out afterwards.
  const int index = static_cast<int>(page);
  // A blank page counts as drawn: neither the DC nor the cache is touched.
  if (IsBlankPage(index)) return 1;

  RECT source{};
  RECT device{};
  ScalePage(index, target, fitMode, &source, &device);
  SetPageMapping(&source, &device);

  targetDc_ = dc;
  pageGlyphs_.Clear();
  bitmapDc_.reset(CreateCompatibleDC(dc));
  postScriptPassthrough_ = HasPostScriptPassthrough(dc) ? 1 : 0;

  bool offscreen = false;
  if (!IsMemoryDC(dc)) {
    dcKind_ = kDcNotMemory;
    // Three things send a page offscreen: the caller's wish, a bitmap already in the cache, or a
    // PostScript passthrough device without colour when bit 0x01 of the page flags is set. A
    // memory DC is drawn on directly whatever these say.
    offscreen = forceOffscreen != 0 || (cache != nullptr && *cache != nullptr) ||
                (postScriptPassthrough_ && !IsColorDC(dc) && (GetPageFlags(index) & 0x01) != 0);
  }

  OwnedDC offscreenDc;
  OwnedBitmap madeBitmap;
  HBITMAP pageBitmap = nullptr;
  SelectedObject pageSelected;
  const int width = target->right - target->left;
  const int height = target->bottom - target->top;
  if (offscreen) {
    offscreenDc.reset(CreateCompatibleDC(dc));
    if (cache != nullptr && *cache != nullptr) {
      pageBitmap = *cache;
    } else {
      // Compatible with the new memory DC, hence one bit per pixel: the
      // offscreen path serves monochrome devices.
      madeBitmap.reset(CreateCompatibleBitmap(offscreenDc.get(), width, height));
      pageBitmap = madeBitmap.get();
    }
    pageSelected = SelectedObject(offscreenDc.get(), pageBitmap);
    // A new bitmap has undefined contents and needs a white ground; a cached one keeps its
    // picture, and the records are played over it.
    if (cache == nullptr || *cache == nullptr) PatBlt(offscreenDc.get(), 0, 0, width, height, WHITENESS);
    // The bitmap starts at the corner of the target: with target->left 100, a device left of 120
    // becomes 20. The mapping must then be set again, as the first call used the coordinates of
    // `dc`.
    device.left -= target->left;
    device.right -= target->left;
    device.top -= target->top;
    device.bottom -= target->top;
    SetPageMapping(&source, &device);
    targetDc_ = offscreenDc.get();
  }
  // A memory DC takes the depth of its bitmap, whatever device it was made
  // for: a one-bit bitmap on a colour screen's DC is a monochrome surface.
  if (IsMemoryDC(targetDc_)) dcKind_ = IsMonoMemoryDC(targetDc_) ? kDcMonoMemory : kDcColourMemory;

  pathEscapesActive_ = pathEscapesEnabled_ != 0 && HasClipToPathEscape(targetDc_) && ProductInfo.NtLevel != 0 ? 1 : 0;

  clipDepth_ = 0;
  const int savedDc = SaveDC(targetDc_);
  SaveDcObjects();
  SetTextAlign(targetDc_, TA_BASELINE);

  const int result = PlayRecords(PlayModePage, index) ? 1 : 0;
  // A page whose playback stopped before its end still owns saved clips.
  while (RestoreClip() != 0) {
  }

  if (offscreen) {
    // With a cache nothing is copied to `dc` here: the caller receives the bitmap, and release()
    // gives up its ownership.
    if (cache != nullptr) {
      pageSelected.reset();
      // The caller's from now on, or its already.
      *cache = pageBitmap;
      (void)madeBitmap.release();
    } else {
      BitBlt(dc, target->left, target->top, width, height, offscreenDc.get(), 0, 0, SRCCOPY);
      pageSelected.reset();
      madeBitmap.reset();
    }
  }
  RestoreDcObjects();
  if (savedDc) RestoreDC(targetDc_, -1);
  targetDc_ = nullptr;
  bitmapDc_.reset();
  return result;
}

// The start handles are borrowed from the DC and must not be deleted; the clip region is a copy
// this class owns.
void CVqRenderer::SaveDcObjects() {
  pageStartBrush_ = GetCurrentObject(targetDc_, OBJ_BRUSH);
  pageStartFont_ = GetCurrentObject(targetDc_, OBJ_FONT);
  pageStartPen_ = GetCurrentObject(targetDc_, OBJ_PEN);
  pageClipRegion_.reset(CreateRectRgn(0, 0, 0, 0));
  // GetClipRgn returns 1 just when the DC has a clip region. For 0 or -1 the copy is dropped, and
  // SelectClipRgn later takes the null handle as no clip.
  if (pageClipRegion_ && GetClipRgn(targetDc_, pageClipRegion_.get()) != 1) pageClipRegion_.reset();
}

// GDI does not delete a pen or brush that is still selected, so the start object goes in first,
// then reset deletes the old one, then the replacement is selected. A null replacement leaves the
// start object in place.
void CVqRenderer::SelectOwned(HGDIOBJ startObject, OwnedGdiObject<HGDIOBJ>* owned, HGDIOBJ replacement) {
  if (startObject) SelectObject(targetDc_, startObject);
  owned->reset(replacement);
  if (replacement) SelectObject(targetDc_, replacement);
}

void CVqRenderer::RestoreDcObjects() {
  SelectOwned(pageStartBrush_, &brush_, nullptr);
  // The device fonts stay for the next pages.
  if (pageStartFont_) SelectObject(targetDc_, pageStartFont_);
  font_ = nullptr;
  fontSerial_ = 0;
  SelectOwned(pageStartPen_, &pen_, nullptr);
  // DrawPage runs this again after EndPage has; the region is then null and the clip is removed,
  // until RestoreDC sets the former one.
  SelectClipRgn(targetDc_, pageClipRegion_.get());
  pageClipRegion_.reset();
}

void CVqRenderer::SetPageMapping(const RECT* page, const RECT* device) {
  sourceRect_ = *page;
  CVqPlayer::SetPageMapping(page, device);
}

int CVqRenderer::SetDrawState(const DrawState* change) {
  // The base class goes first; the values are then read from the player's state, and `change` just
  // says through its mask which GDI settings to renew. A 0 from the base leaves the DC as it is.
  if (!CVqPlayer::SetDrawState(change)) return 0;
  const WORD mask = change->mask;
  const DrawState& state = GetDrawState();
  if (mask & (kStateEndCap | kStateLineJoin | kStatePenWidth | kStatePenBrush | kStatePenWidthByte | kStateLineStyle))
    RealizePen();
  if (mask & kStateMiterLimit) SetMiterLimit(targetDc_, state.miterLimit, nullptr);
  if (mask & kStateFillBrush) RealizeBrush();
  // GDI has one ROP2 per DC: a fill's wins over a pen's.
  if (mask & kStateFillRop2) {
    // Mask 0x0044 with rop2 7 and fillRop2 13 sets 13; the 7 does not reach the DC here.
    SetROP2(targetDc_, state.fillRop2);
  } else if (mask & kStateRop2) {
    SetROP2(targetDc_, state.rop2);
  }
  if (mask & kStateFillMode) SetPolyFillMode(targetDc_, state.fillMode);
  return 1;
}

int CVqRenderer::EndPage() {
  // The saved clips go first, because RestoreClip may select a region and would otherwise replace
  // the clip the page started with.
  while (RestoreClip() != 0) {
  }
  RestoreDcObjects();
  return CVqPlayer::EndPage();
}

// --- Clip stack ---------------------------------------------------------------------

int CVqRenderer::SaveClip() {
  // With path escapes the device keeps the clips and this class just counts them; otherwise they
  // are regions in savedClips_. The result is the new depth, or 0 when the region stack is full.
  if (pathEscapesActive_) {
    SendClipToPath(kClipPathSave);
  } else {
    if (clipDepth_ >= kMaxSavedClips) return 0;
    OwnedRegion& saved = savedClips_[clipDepth_];
    saved.reset(CreateRectRgn(0, 0, 0, 0));
    // No clip saves as none: restoring an empty region would clip the rest
    // of the page away.
    if (saved && GetClipRgn(targetDc_, saved.get()) != 1) saved.reset();
  }
  return ++clipDepth_;
}

int CVqRenderer::RestoreClip() {
  // The result is the depth before the pop, so three saves give 3, 2, 1 and then 0, which ends the
  // loops in DrawPage and EndPage.
  if (clipDepth_ == 0) return 0;
  if (pathEscapesActive_) {
    SendClipToPath(kClipPathRestore);
  } else if (clipDepth_ <= kMaxSavedClips) {
    OwnedRegion& saved = savedClips_[clipDepth_ - 1];
    SelectClipRgn(targetDc_, saved.get());
    saved.reset();
  }
  return clipDepth_--;
}

int CVqRenderer::OnSaveClip() {
  SaveClip();
  return 1;
}

int CVqRenderer::OnRestoreClip() {
  RestoreClip();
  return 1;
}

void CVqRenderer::SelectBaseClip() {
  // Without path escapes a clip record replaces the one before: it starts again from the innermost
  // saved clip, or from the clip the page began with, instead of narrowing the last one.
  SelectClipRgn(targetDc_, clipDepth_ > 0 ? savedClips_[clipDepth_ - 1].get() : pageClipRegion_.get());
}

// --- Clip records ---------------------------------------------------------------------

int CVqRenderer::ClipToPage() {
  if (!CVqPlayer::ClipToPage()) return 0;
  if (clipDepth_ > 0) return ClipToRects(nullptr, 0);
  const SRect& pageRect = GetCurrentPageEntry().pageRect;
  // Page coordinates start at 0: a pageRect from 100,50 to 900,650 becomes 0,0 to 800,600, and a
  // source from 400,0 to 1200,600 then leaves 400,0 to 800,600.
  const SRect page{0, 0, static_cast<SHORT>(pageRect.right - pageRect.left),
                   static_cast<SHORT>(pageRect.bottom - pageRect.top)};
  const SRect source{static_cast<SHORT>(sourceRect_.left), static_cast<SHORT>(sourceRect_.top),
                     static_cast<SHORT>(sourceRect_.right), static_cast<SHORT>(sourceRect_.bottom)};
  SRect clip{};
  (void)IntersectSRect(&page, &source, &clip);  // an empty intersection clips everything away, as it should
  return ClipToRects(&clip, 1);
}

int CVqRenderer::ClipToRects(const SRect* rects, int count) {
  if (!CVqPlayer::ClipToRects(rects, count)) return 0;
  // One rectangle needs no escape: as a region, cut to the device rectangle, it replaces the DC's
  // clip.
  if (pathEscapesActive_ && count == 1) {
    RECT mapped{rects[0].left, rects[0].top, rects[0].right, rects[0].bottom};
    MapRect(&mapped, FALSE);
    const OwnedRegion region(CreateRectRgnIndirect(&mapped));
    const OwnedRegion device(CreateRectRgnIndirect(&GetDeviceRect()));
    if (region && device) CombineRgn(region.get(), region.get(), device.get(), RGN_AND);
    if (region) SelectClipRgn(targetDc_, region.get());
    return 1;
  }
  if (pathEscapesActive_) {
    // Restoring and saving drops the previous clip figure yet keeps a level to return to: depth 2
    // is 2 again afterwards, depth 0 becomes 1.
    RestoreClip();
    SelectClipRgn(targetDc_, nullptr);
    SaveClip();
    if (count == 0) return 1;
    std::unique_ptr<RECT[]> mapped(new (std::nothrow) RECT[static_cast<size_t>(count)]);
    if (!mapped) return 1;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
      mapped[i] = RECT{rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
      MapRect(&mapped[i], FALSE);
    }
    DrawEscapeClipFigure(mapped.get(), count, nullptr, nullptr);
    return 1;
  }
  // The rectangles are joined first and then cut with the base clip: spans 0-10 and 20-30 under a
  // base of 0-25 leave 0-10 and 20-25.
  SelectBaseClip();
  if (count == 0) return 1;
  RECT first{rects[0].left, rects[0].top, rects[0].right, rects[0].bottom};
  MapRect(&first, FALSE);
  const OwnedRegion region(CreateRectRgnIndirect(&first));
  if (!region) return 1;
  for (int i = 1; i < count; ++i) {
    RECT next{rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
    MapRect(&next, FALSE);
    const OwnedRegion more(CreateRectRgnIndirect(&next));
    if (!more || CombineRgn(region.get(), region.get(), more.get(), RGN_OR) == ERROR) break;
  }
  // The DC keeps a copy.
  ExtSelectClipRgn(targetDc_, region.get(), RGN_AND);
  return 1;
}

int CVqRenderer::ClipToPath(const VqPath* path) {
  if (!CVqPlayer::ClipToPath(path)) return 0;
  return ClipToAnyPath(path, nullptr);
}

int CVqRenderer::ClipToPathEx(const VqPathEx* path) {
  if (!CVqPlayer::ClipToPathEx(path)) return 0;
  return ClipToAnyPath(nullptr, path);
}

int CVqRenderer::ClipToAnyPath(const VqPath* path, const VqPathEx* pathEx) {
  const bool given = path != nullptr || pathEx != nullptr;
  if (pathEscapesActive_) {
    RestoreClip();
    SelectClipRgn(targetDc_, nullptr);
    SaveClip();
    if (given) DrawEscapeClipFigure(nullptr, 0, path, pathEx);
    return 1;
  }
  SelectBaseClip();
  if (!given) return 1;
  // SelectClipPath turns the path into a region by the DC's fill mode, so ALTERNATE must be set
  // before it; the drawing state's mode comes back afterwards.
  SetPolyFillMode(targetDc_, ALTERNATE);
  if (path) BuildPath(path, TRUE, nullptr);
  if (pathEx) BuildPathEx(pathEx, TRUE, nullptr);
  SelectClipPath(targetDc_, RGN_AND);
  SetPolyFillMode(targetDc_, GetDrawState().fillMode);
  return 1;
}

// --- Escape clipping ----------------------------------------------------------------------

namespace {

void PutWord(BYTE* at, WORD value) {
  at[0] = static_cast<BYTE>(value);
  at[1] = static_cast<BYTE>(value >> 8);
}

void PutDword(BYTE* at, DWORD value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

// The END_PATH block of a clip figure, written field by field in the
// 32-bit layout whatever this process's LOGPEN and LOGBRUSH are: a hidden
// figure filled ALTERNATE, transparent, with a null pen and a null brush.
void MakeEndPathInfo(BYTE info[kEndPathInfoSize]) {
  std::memset(info, 0, kEndPathInfoSize);
  PutWord(info, 0);     // render mode: not displayed
  info[2] = ALTERNATE;  // fill mode
  info[3] = TRANSPARENT;
  PutDword(info + 4, PS_NULL);
  PutDword(info + 8, 0);  // pen width x, y
  PutDword(info + 12, 0);
  PutDword(info + 16, 0xFFFFFF);
  PutDword(info + 20, BS_NULL);
  PutDword(info + 24, 0xFFFFFF);
  PutDword(info + 28, 0);  // hatch
}

}  // namespace

void CVqRenderer::SendClipToPath(WORD mode) {
  BYTE data[4];
  PutWord(data, mode);
  PutWord(data + 2, 1);
  ExtEscape(targetDc_, kEscapeClipToPath, sizeof data, reinterpret_cast<LPCSTR>(data), 0, nullptr);
}

void CVqRenderer::DrawEscapeClipFigure(const RECT* rects, int count, const VqPath* path, const VqPathEx* pathEx) {
  BYTE info[kEndPathInfoSize];
  MakeEndPathInfo(info);
  // The figure is there just to shape the clip, so a null pen and a null brush keep it from
  // leaving marks.
  const SelectedObject pen(targetDc_, GetStockObject(NULL_PEN));
  const SelectedObject brush(targetDc_, GetStockObject(NULL_BRUSH));
  const int oldFillMode = SetPolyFillMode(targetDc_, ALTERNATE);
  if (rects != nullptr) {
    ExtEscape(targetDc_, kEscapeBeginPath, 0, nullptr, 0, nullptr);
    BeginPath(targetDc_);
    for (int i = 0; i < count; ++i) Rectangle(targetDc_, rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
    EndPath(targetDc_);
    StrokeAndFillPath(targetDc_);
    ExtEscape(targetDc_, kEscapeEndPath, kEndPathInfoSize, reinterpret_cast<LPCSTR>(info), 0, nullptr);
  } else if (path != nullptr) {
    BuildPath(path, TRUE, info);
  } else {
    BuildPathEx(pathEx, TRUE, info);
  }
  // This comes after the path is closed, since the escape makes a clip of the finished path.
  SendClipToPath(kClipPathInclusive);
  if (oldFillMode) SetPolyFillMode(targetDc_, oldFillMode);
}
