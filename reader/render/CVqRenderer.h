// CVqRenderer: the page player that draws a spool file's pages on a GDI
// device context (a window's, a memory DC, a printer's). It is the object
// behind every reader handle.
//
// DrawPage fits the page into a target rectangle, optionally draws it
// offscreen (into a caller's cache bitmap or a bitmap of its own that is
// then copied), and plays the page's records. Every coordinate of a record
// goes through the player's page mapping, so the renderer draws in device
// units. The DC's state (objects, clip, modes) is saved before the page and
// restored after it, also when playback fails.
//
// Clipping takes one of two forms per page: clip regions of the DC with a
// stack of kMaxSavedClips saved clips (raster devices), or the printer's
// path escapes (a device that supports CLIP_TO_PATH on an NT-family system,
// with path escapes enabled).
//
// Ownership: the renderer owns the pen and brush it realised, the fonts it
// made for the device (kept from page to page: a document changes fonts
// far more often than it has fonts), the saved clip regions and the copy of the page's starting clip, and its
// dither pattern; it never owns the caller's DC, cache bitmap or the
// objects that were selected when the page began. GDI failures (a region,
// pen or bitmap that cannot be made) are not reported: drawing goes on with
// what exists. One thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "reader/file/CVqPlayer.h"
#include "reader/player/CKeptFonts.h"
#include "reader/render/CPageGlyphs.h"
#include "reader/render/GlyphBitmaps.h"
#include "support/gdi/OwnedGdi.h"

// Printer escapes of path clipping.
constexpr int kEscapeBeginPath = 4096;
constexpr int kEscapeClipToPath = 4097;
constexpr int kEscapeEndPath = 4098;
// CLIP_TO_PATH modes.
constexpr WORD kClipPathSave = 0;
constexpr WORD kClipPathRestore = 1;
constexpr WORD kClipPathInclusive = 2;
// The END_PATH block (the PATHINFO layout of 32-bit Windows).
constexpr int kEndPathInfoSize = 32;

// The deepest nesting of saved clips under region clipping.
constexpr int kMaxSavedClips = 8;

// Kinds of the DC being drawn on.
enum RenderDcKind { kDcNotMemory = 0, kDcColourMemory = 1, kDcMonoMemory = 2 };

// The width (right - left) and height (bottom - top) of a spool rectangle,
// as the file's 16-bit values.
short SRectWidth(const SRect& rect);
short SRectHeight(const SRect& rect);

class CVqRenderer : public CVqPlayer {
 public:
  CVqRenderer();
  ~CVqRenderer() override;

  // Draws page `page` into `target` (the DC's units) of `dc` by `fitMode`
  // (1-4, see ScalePage). A DC that is not a memory DC is drawn on through
  // a bitmap when `forceOffscreen` is set, when `cache` holds a bitmap, or
  // for a marked page on a monochrome PostScript device: a cache bitmap is
  // drawn over (its content is kept) and handed back in *cache, which the
  // caller owns; otherwise a new white one-bit bitmap (the offscreen path
  // serves monochrome devices) as large as `target` goes to *cache when
  // `cache` is given, else is copied to target's top-left corner and
  // deleted. A blank
  // page draws nothing and touches neither the DC nor *cache. 1 when the
  // page was played (or is blank), 0 when playback failed.
  int DrawPage(UINT page, HDC dc, const RECT* target, int fitMode, int forceOffscreen, HBITMAP* cache);

  // Options; they keep their values across pages.
  void EnablePathEscapes(int enable) { pathEscapesEnabled_ = enable; }
  void SetColoredTextType(int type) { coloredTextType_ = type; }
  void SetEmbFontGraphics(int value) { embFontGraphics_ = value; }
  int GetColoredTextType() const { return coloredTextType_; }
  int GetEmbFontGraphics() const { return embFontGraphics_; }
  // Anti-aliased glyph output on colour devices: 0 off, 4 glyphs of 17 grey
  // levels, 8 of 65 (any other value draws no glyphs in glyph output). The
  // grey palettes are built on the first non-zero value; when they cannot
  // be allocated anti-aliasing stays off and the result is 0.
  int SetAntiAlias(int value);
  int GetAntiAlias() const { return antiAlias_; }
  // The palette blocks (kGreyInfoSize bytes); null until SetAntiAlias built them.
  const BYTE* GetGreyInfo4() const { return greyInfo4_.get(); }
  const BYTE* GetGreyInfo8() const { return greyInfo8_.get(); }
  // Sends the face names of the fonts this file installed to a printer
  // with the PASSTHROUGH escape (SendFaceNameBlocks); 0 when no buffer
  // could be had, else 1.
  int DumpEmbFaceNames(HDC dc);

  // Per-page facts, for the drawing code and tests.
  HDC GetTargetDc() const { return targetDc_; }
  HDC GetBitmapDc() const { return bitmapDc_.get(); }
  int GetDcKind() const { return dcKind_; }
  int IsPostScriptPassthrough() const { return postScriptPassthrough_; }
  int ArePathEscapesActive() const { return pathEscapesActive_; }
  int GetClipDepth() const { return clipDepth_; }

  // --- Player operations ----------------------------------------------------

  void SetPageMapping(const RECT* page, const RECT* device) override;
  // Region clipping: refused (0, nothing changed) at kMaxSavedClips; the
  // DC's clip, or none, is kept. Returns the new depth.
  int SaveClip() override;
  // 0 at depth 0; else the clip of the last save comes back (none when
  // there was none) and the old depth is returned.
  int RestoreClip() override;
  // A refused save or restore is not an error of the file: the page goes on.
  int OnSaveClip() override;
  int OnRestoreClip() override;
  int ClipToPage() override;
  int ClipToPath(const VqPath* path) override;
  int ClipToPathEx(const VqPathEx* path) override;
  int ClipToRects(const SRect* rects, int count) override;
  int DrawArc(const SPoint* points) override;
  int DrawChord(const SPoint* points) override;
  int DrawEllipse(const SPoint* points) override;
  int DrawEllipseAlt(const SPoint* points) override;
  int SetDrawState(const DrawState* change) override;
  int DrawPie(const SPoint* points) override;
  int DrawRectangle(const SPoint* points) override;
  int DrawRoundRect(const SPoint* points) override;
  int DrawPath(BYTE opcode, const VqPath* path) override;
  int DrawPathEx(BYTE opcode, const VqPathEx* path) override;
  int EndPage() override;
  int FillRect(const BYTE* body) override;

  // --- Text ------------------------------------------------------------------------------

  // The player's text state change, then the font (SelectDeviceFont) and
  // colours of the DC.
  int SetTextState(const BYTE* body, DWORD length) override;
  // Leading and trailing blanks are cut from a run (each cut side drawn as
  // a single space where its first blank stood), the run is respaced to
  // the width the file recorded (device widths: see ComputeDeviceWidths)
  // and drawn by the output mode: normal, one call per character, filled
  // as a path, in black, or as glyph bitmaps (one-bit or grey). Positions
  // advance along the font's escapement. A run of blanks only draws its
  // single space. GDI failures are not reported: 1.
  int DrawTextAnsi(LPCSTR text, int count, const SPoint* position, const int* widths) override;
  int DrawTextRun(const SPoint* position, LPCSTR ansi, WORD ansiCount, const int* ansiWidths, LPCWSTR wide,
                  WORD wideCount, const int* wideWidths, const WORD* glyphs) override;
  // Selects the current font entry's font, scaled to the device, into the
  // target DC (one of the renderer's device fonts).
  void SelectDeviceFont();
  // OpTextEx runs on this DC are drawn as glyph bitmaps.
  [[nodiscard]] bool UsesGlyphOutput();

  // --- Images ------------------------------------------------------------------------

  // The source rectangle in the image's pixels goes to the mapped
  // destination (at least one pixel wide and high) by the record's ROP3,
  // stretched in BLACKONWHITE mode for one-bit images and COLORONCOLOR for
  // others; on a monochrome memory DC halftoned, colour images copied
  // (SRCCOPY). GDI failures are not reported: 1 all the same.
  int DrawDeviceBitmap(DeviceBitmapRecord* bitmap) override;
  // Run-length bits that do not expand leave the image out (reported by
  // the expansion); the page goes on.
  int DrawDib(DibRecord* dib) override;
  // The stream is decoded into a DIB (codec/JpegDib.h) and drawn. A stream
  // that does not decode (or an empty one) draws nothing and is reported
  // (kErrorFormat); the page goes on and the player skips the record's
  // rest. 0 only when the file cannot be positioned.
  int DrawJpeg(const ImagePlacement* placement, DWORD unread) override;
  // Draws a DIB, expanding run-length bits still in the file first (0 when
  // they do not expand). With PostScript passthrough, two-colour images
  // drawn with SRCAND or PSDPxax get the colour table and ROP the
  // PostScript driver draws as intended, changed in `dib` itself.
  int DrawDibBody(BYTE rop, const SRect& source, const SRect& destination, DibRecord* dib);

  // --- Paths, pens and brushes -------------------------------------------------

  // Puts the path's figures into the DC: inside BeginPath/EndPath with
  // `useBracket`; with `escapeInfo` (kEndPathInfoSize bytes) framed by the
  // BEGIN_PATH and END_PATH escapes and filled and stroked. A BeginPath that
  // fails draws nothing.
  void BuildPath(const VqPath* path, BOOL useBracket, const BYTE* escapeInfo);
  void BuildPathEx(const VqPathEx* path, BOOL useBracket, const BYTE* escapeInfo);
  // Replace the renderer's pen (brush) by one made from the drawing state.
  void RealizePen();
  void RealizeBrush();
  // A dithered brush of the colour on the renderer's 8 x 8 DIB; null when
  // the DIB could not be allocated or the brush not made.
  [[nodiscard]] HBRUSH MakeDitherBrush(COLORREF colour);

 private:
  void SaveDcObjects();
  void RestoreDcObjects();
  // Region clipping: the clip of the last save, or of the page start.
  void SelectBaseClip();
  int ClipToAnyPath(const VqPath* path, const VqPathEx* pathEx);
  void BuildSubpaths(VqSubpathCursor cursor, BOOL useBracket, const BYTE* escapeInfo);
  void BuildSubpath(const VqSubpath& subpath, POINT* figureStart);
  void DrawAnyPath(BYTE opcode, const VqPath* path, const VqPathEx* pathEx);
  void SendClipToPath(WORD mode);
  void DrawEscapeClipFigure(const RECT* rects, int count, const VqPath* path, const VqPathEx* pathEx);
  [[nodiscard]] HBRUSH MakeTableBrush(const BrushEntry& entry);
  // Points of a shape record, mapped.
  void MapShapePoints(const SPoint* points, int count, POINT* out) const;
  // A shape of a bounding box and two radial points (arcs, chords, pies),
  // or of a bounding box alone; 1.
  using RadialShape = BOOL (*)(HDC, int, int, int, int, int, int, int, int);
  using BoxShape = BOOL (*)(HDC, int, int, int, int);
  int DrawRadialShape(const SPoint* points, RadialShape draw);
  int DrawBoxShape(const SPoint* points, BoxShape draw);
  RECT MapImageDestination(const SRect& destination) const;
  // Sets the stretch mode for an image of `bitCount` bits (and on a
  // monochrome memory DC a halftone palette, *halftone, whose predecessor
  // is returned; may change *rop); EndStretch undoes the palette.
  HPALETTE PrepareStretch(WORD bitCount, BYTE* rop, OwnedPalette* halftone);
  void EndStretch(HPALETTE previous, OwnedPalette* halftone);
  int ReportUndecodedJpeg();
  void SubstitutePostScriptRop(DibRecord* dib, BYTE* rop) const;
  void SelectOwned(HGDIOBJ startObject, OwnedGdiObject<HGDIOBJ>* owned, HGDIOBJ replacement);
  // Text (CVqRendererText.cpp).
  struct RunText;
  enum class TextMode { Normal, PerCharacter, Glyph };
  int DrawTrimmedRun(const SPoint* position, RunText run, const int* widths, bool path, TextMode mode);
  void ComputeDeviceWidths(const RunText& run, int* spool, int* device);
  POINT DevicePointAlong(const SPoint& position, int spoolOffset) const;
  void DrawSingleSpace(POINT at);
  void DrawRunText(const RunText& run, const int* device, POINT at, TextMode mode);
  // DrawTextAnsi's glyphs end at the first that cannot be had; DrawTextRun's skip it.
  void DrawGlyphs(const RunText& run, const int* device, POINT at, bool stopAtError);
  // An opaque run's box in the background colour, under its glyph bitmaps.
  void PaintRunBackground(POINT at, double ux, double uy, int length);
  // The output mode's first rules: path mode, or black for coloured text
  // (*black set, the DC's colour changed).
  [[nodiscard]] bool ColouredTextRule(bool* black);
  [[nodiscard]] bool IsJapaneseNt();

  HDC targetDc_ = nullptr;
  OwnedDC bitmapDc_;
  int postScriptPassthrough_ = 0;
  int dcKind_ = kDcNotMemory;
  int pathEscapesEnabled_ = 1;
  int pathEscapesActive_ = 0;
  int coloredTextType_ = 0;
  int embFontGraphics_ = 0;
  int antiAlias_ = 0;
  std::unique_ptr<BYTE[]> greyInfo4_;
  std::unique_ptr<BYTE[]> greyInfo8_;
  GlyphBitmapInfo glyphInfo_{};
  std::vector<BYTE> glyphBits_;
  CGlyphRunMask runMask_;
  bool runFromTextEx_ = false;
  // The system language IsJapaneseNt last compared and its answer: the
  // comparison is a collation, too dear for every run.
  std::string comparedLanguage_;
  bool comparedIsJapanese_ = false;
  bool languageCompared_ = false;
  OwnedGdiObject<HGDIOBJ> brush_;
  // The font selected, one of deviceFonts_, and its serial (0: the DC's
  // own); the glyphs fetched on the page.
  CKeptFonts deviceFonts_;
  HGDIOBJ font_ = nullptr;
  DWORD fontSerial_ = 0;
  CPageGlyphs pageGlyphs_;
  OwnedGdiObject<HGDIOBJ> pen_;
  HGDIOBJ pageStartBrush_ = nullptr;
  HGDIOBJ pageStartFont_ = nullptr;
  HGDIOBJ pageStartPen_ = nullptr;
  // The 8 x 8 one-bit packed DIB of dithered brushes; null when it could not
  // be allocated (dithered fills then fall back to a solid brush).
  std::unique_ptr<BYTE[]> ditherBrushInfo_;
  OwnedRegion pageClipRegion_;
  int clipDepth_ = 0;
  // Entry i belongs to depth i + 1; null: no clip at that save.
  OwnedRegion savedClips_[kMaxSavedClips];
  // The page rectangle of the mapping (spool units).
  RECT sourceRect_{};
};
