// The driver's escapes (DrvEscape): the escape-support query, the
// technology name, the PASSTHROUGH string pairs kept for the document's
// trailer (OpEmbFaceNames), and the path escapes, with which an
// application captures a path (BEGIN_PATH ... END_PATH), draws it with a
// pen and brush of its own, and uses it as the clip in place of the
// engine's (CLIP_TO_PATH).
//
// The escape state belongs to the document (DocumentState): a document
// starts without pass-through blocks, open paths, a current escape path or
// saved ones, so nothing of one document reaches the next. Escape paths
// are shared blocks: one may be current and saved at once, and is freed
// when the last reference goes.
#pragma once

#include "driver/graphics/DriverPdev.h"

// Escape numbers.
constexpr ULONG kEscQuerySupport = 8;  // QUERYESCSUPPORT
constexpr ULONG kEscPassThrough = 19;  // PASSTHROUGH
constexpr ULONG kEscGetTechnology = 20;
constexpr ULONG kEscBeginPath = 4096;
constexpr ULONG kEscClipToPath = 4097;
constexpr ULONG kEscEndPath = 4098;
// CLIP_TO_PATH modes.
constexpr WORD kClipSave = 0;
constexpr WORD kClipRestore = 1;
constexpr WORD kClipInclusive = 2;
// PATHINFO render modes.
constexpr WORD kRenderNoDisplay = 0;
constexpr WORD kRenderOpen = 1;
constexpr WORD kRenderClosed = 2;
// The longest string PASSTHROUGH keeps, in characters.
constexpr size_t kMaxPassThroughString = 31;
// The technology GETTECHNOLOGY names.
constexpr char kTechnologyName[] = "Quillmark";

// END_PATH's input (32 bytes; a shorter input reads as zero-padded).
struct PathInfo {
  WORD renderMode;
  BYTE fillMode;  // 1 alternate, 2 winding
  BYTE backgroundMode;
  struct {
    UINT style;
    POINT width;
    COLORREF color;
  } pen;
  struct {
    UINT style;
    COLORREF color;
    LONG hatch;
  } brush;
};
static_assert(sizeof(PathInfo) == 32, "PATHINFO");

// The path hooks while a path escape is open: `body` (with its summary)
// becomes the current escape path. True when the path was taken (nothing
// is drawn then).
[[nodiscard]] bool CaptureEscapePath(DriverPdev& pdev, const std::vector<BYTE>& body, const PathSummary& summary);
// Whether the path hooks capture instead of drawing.
[[nodiscard]] inline bool CapturingEscapePath(const DriverPdev& pdev) {
  return pdev.document && pdev.document->escape.depth > 0;
}
// SelectClip while an escape path is current: the escape path is the clip
// when CLIP_INCLUSIVE made it so, else the last clip written stays. False
// when no escape path is current (the engine's clip then applies).
[[nodiscard]] bool SelectEscapeClip(DriverPdev& pdev, BOOL* result);
