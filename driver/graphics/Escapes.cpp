/*
 * Answers the escapes that reach the driver through DrvEscape, which checks the device and passes
 * each code to its handler. BEGIN_PATH raises a depth, and while it is above 0 finished paths
 * arrive through CaptureEscapePath and become the current path. END_PATH lowers the depth and can
 * draw that path, while CLIP_TO_PATH saves it, restores it or makes it the clip, which
 * SelectEscapeClip then applies to later drawing. PASSTHROUGH strings are only collected for the
 * trailer. All of this state lives in the document, so it moves with it to a new device.
 */
#include "driver/graphics/Escapes.h"

#include <algorithm>
#include <cstring>

#include "driver/graphics/Brushes.h"
#include "driver/graphics/DocumentLifecycle.h"
#include "driver/graphics/PathRecording.h"
#include "driver/graphics/RectFill.h"
#include "platform/base/codepage.h"
#include "platform/gdi/drawing.h"

namespace {

constexpr WORD kPassThroughAnsi = 1;
constexpr WORD kPassThroughWide = 2;
constexpr BYTE kCloseFigure = static_cast<BYTE>(PD_CLOSEFIGURE);
constexpr size_t kNoOffset = static_cast<size_t>(-1);

bool PathEscapesOn(const DriverPdev& pdev) { return pdev.devMode.priv.PathEscapes != 0; }
bool PageOpen(const DriverPdev& pdev) { return pdev.document->pageFirstRecord != 0; }

// The strings of a PASSTHROUGH input after its type WORD, each cut to
// kMaxPassThroughString characters, up to and with the empty string that
// ends them; false (nothing to keep) when the input ends before it.
bool ReadStringPairs(WORD type, const BYTE* data, size_t size, std::vector<WCHAR>* block) {
  const size_t unit = type == kPassThroughWide ? sizeof(WCHAR) : 1;
  size_t at = 0;
  while (true) {
    size_t length = 0;
    auto unitAt = [&](size_t index) -> WCHAR {
      WCHAR value = 0;
      // Copied bytewise because the input need not be aligned for WCHAR. An ANSI unit fills only
      // the low byte of the zeroed value.
      std::memcpy(&value, data + at + index * unit, unit);
      return value;
    };
    while ((at + (length + 1) * unit) <= size && unitAt(length) != 0) ++length;
    if (at + (length + 1) * unit > size) return false;  // no terminator within the input
    std::vector<WCHAR> text;
    if (type == kPassThroughWide) {
      for (size_t i = 0; i < length; ++i) text.push_back(unitAt(i));
    } else if (length > 0) {
      const LPCSTR ansi = reinterpret_cast<LPCSTR>(data + at);
      // The first call only measures, as the converted text can differ in length from the ANSI
      // bytes.
      const int count = MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(length), nullptr, 0);
      text.resize(static_cast<size_t>(std::max(count, 0)));
      if (count > 0) (void)MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(length), text.data(), count);
    }
    // The cut affects only what is kept; `at` below still advances by the full input length, so
    // the next string is found correctly.
    if (text.size() > kMaxPassThroughString) text.resize(kMaxPassThroughString);
    block->insert(block->end(), text.begin(), text.end());
    // Pushed for the ending empty string too, before the return, so the ANSI input A, B, 0, 0
    // gives a block of 4 units: A, B, 0, 0.
    block->push_back(0);
    at += (length + 1) * unit;
    if (length == 0) return true;
  }
}

// Keeps a block of string pairs for the document's trailer: the number of
// UTF-16 code units kept, 0 when nothing is.
ULONG StorePassThrough(DriverPdev& pdev, ULONG inputSize, const void* input) {
  DocumentState& document = *pdev.document;
  if (!document.started || pdev.Failed() || input == nullptr || inputSize < sizeof(WORD)) return 0;
  WORD type = 0;
  std::memcpy(&type, input, sizeof type);
  if (type != kPassThroughAnsi && type != kPassThroughWide) return 0;
  std::vector<WCHAR> block;
  if (!ReadStringPairs(type, static_cast<const BYTE*>(input) + sizeof type, inputSize - sizeof type, &block)) {
    return 0;
  }
  document.passThrough.push_back(std::move(block));
  // At least 1 on success, since a block holds the terminator of its last string, so 0 stays free
  // to mean that nothing was kept.
  return static_cast<ULONG>(document.passThrough.back().size());
}

ULONG QuerySupport(const DriverPdev& pdev, ULONG inputSize, const void* input) {
  if (input == nullptr || inputSize < sizeof(DWORD)) return 0;
  DWORD escape = 0;
  std::memcpy(&escape, input, sizeof escape);
  switch (escape) {
    case kEscQuerySupport:
    case kEscPassThrough:
    case kEscGetTechnology:
      return 1;
    // The answer is the setting's own value, so it is 0 when the path escapes are turned off.
    case kEscBeginPath:
    case kEscClipToPath:
    case kEscEndPath:
      return pdev.devMode.priv.PathEscapes;
    default:
      return 0;
  }
}

// Copies the whole name or, when the output is too small, nothing. The result leaves out the last
// byte copied.
ULONG GetTechnology(ULONG outputSize, void* output) {
  if (output == nullptr || outputSize < sizeof kTechnologyName) return 0;
  std::memcpy(output, kTechnologyName, sizeof kTechnologyName);
  return sizeof kTechnologyName - 1;
}

ULONG ClipToPath(DriverPdev& pdev, ULONG inputSize, const void* input) {
  if (input == nullptr || inputSize < sizeof(WORD)) return 0;
  WORD mode = 0;
  std::memcpy(&mode, input, sizeof mode);
  EscapePathState& escape = pdev.document->escape;
  switch (mode) {
    case kClipSave:
      if (escape.saved.size() >= kMaxSavedEscapePaths) return 0;
      // Saves a reference, not a copy, and also saves the absence of a path; restoring such an
      // entry leaves no current path.
      escape.saved.push_back(escape.current);
      return 1;
    case kClipRestore:
      if (escape.saved.empty()) return 0;
      escape.current = std::move(escape.saved.back());
      escape.saved.pop_back();
      return 1;
    case kClipInclusive: {
      if (!escape.current) return 0;
      // The mark is set on the shared block, so saved entries that refer to the same path carry it
      // as well.
      escape.current->clip = true;
      // Outside a page the clip is written with the page's first drawing.
      if (!PageOpen(pdev)) return 1;
      const EscapePath& path = *escape.current;
      return WriteClipRecord(pdev, ClipKind::Path, path.body.data(), path.summary.size) ? 1 : 0;
    }
    default:
      return 0;
  }
}

// The offset of the flags byte of the body's last subpath.
size_t LastSubpathFlags(const std::vector<BYTE>& body) {
  // Walks the body: one leading byte, the subpath count, then for each subpath a flags byte, a
  // point count and the points. A count is a single byte below 254, or else a marker byte followed
  // by a WORD. With one subpath of 3 points the count is at 1, the flags are at 2, and 2 is
  // returned. A body without subpaths, or one that ends too early, gives kNoOffset.
  size_t at = 1;
  auto count = [&](DWORD* value) {
    if (at >= body.size()) return false;
    if (body[at] < 254) {
      *value = body[at++];
      return true;
    }
    if (at + 3 > body.size()) return false;
    WORD wide = 0;
    std::memcpy(&wide, body.data() + at + 1, sizeof wide);
    *value = wide;
    at += 3;
    return true;
  };
  DWORD subpaths = 0;
  if (!count(&subpaths)) return kNoOffset;
  size_t last = kNoOffset;
  for (DWORD i = 0; i < subpaths; ++i) {
    last = at++;
    DWORD points = 0;
    if (!count(&points)) return kNoOffset;
    at += static_cast<size_t>(points) * sizeof(SPoint);
  }
  return at <= body.size() ? last : kNoOffset;
}

// Styles not listed here, PS_SOLID among them, give 0.
BYTE LineStyleOf(UINT penStyle) {
  switch (penStyle) {
    case PS_DASH:
      return 0x03;
    case PS_DOT:
      return 0x55;
    case PS_DASHDOT:
      return 0x1B;
    case PS_DASHDOTDOT:
      return 0x15;
    default:
      return 0;
  }
}

ULONG RenderEscapePath(DriverPdev& pdev, EscapePath& path, const PathInfo& info) {
  const size_t flags = LastSubpathFlags(path.body);
  if (flags != kNoOffset) {
    // Only the last subpath is opened or closed to suit the render mode; earlier ones keep their
    // flags. The body is changed in place, so a saved reference to this path sees the change, even
    // when nothing is drawn afterwards.
    path.body[flags] = info.renderMode == kRenderClosed ? static_cast<BYTE>(path.body[flags] | kCloseFigure)
                                                        : static_cast<BYTE>(path.body[flags] & ~kCloseFigure);
  }
  const bool noPen = info.pen.style == PS_NULL;
  const bool noBrush = info.brush.style == BS_NULL;
  if (noPen && noBrush) return 1;
  const BYTE opcode = noPen ? OpFillPathEx : noBrush ? OpStrokePathEx : OpStrokeFillPathEx;
  WORD mask = kDrawStateFillMode;
  DrawStateValues state;
  state.fillMode = info.fillMode;
  if (!noPen) {
    mask |=
        kDrawStatePenWidthWord | kDrawStatePenWidthByte | kDrawStatePenColor | kDrawStateLineStyle | kDrawStatePenMix;
    // A width of 0 or less becomes 1, and the upper limit keeps the value within the WORD.
    state.penWidth = static_cast<WORD>(std::clamp<LONG>(info.pen.width.x, 1, kMaxPenWidth));
    state.penColor = kColorSolid | (info.pen.color & 0xFFFFFF);
    state.lineStyle = LineStyleOf(info.pen.style);
    state.mix = kMixCopyPen;
  }
  if (!noBrush) {
    RealizedBrush brush{};
    brush.type = info.brush.style;
    brush.color = info.brush.color;
    brush.hatch = static_cast<DWORD>(info.brush.hatch);
    mask |= kDrawStateBrushColor | kDrawStateFillMix;
    state.brushColor = RealizedBrushId(pdev, brush);
    state.mix = kMixCopyPen;
  }
  DocumentState& document = *pdev.document;
  auto whiteOrNone = [&](WORD bit, DWORD color) {
    return (mask & bit) == 0 || color == kColorWhite || color == (kColorSolid | 0xFFFFFF);
  };
  // An offset still at pageFirstRecord means that nothing has been written on the page yet, and
  // white on an empty page leaves no mark. The escape then succeeds without a record and without
  // widening the content bounds. The test has to come before the pen state is written.
  if (document.writer.StreamOffset() == document.pageFirstRecord && whiteOrNone(kDrawStatePenColor, state.penColor) &&
      whiteOrNone(kDrawStateBrushColor, state.brushColor)) {
    return 1;
  }
  // The state goes out before the path that is drawn with it; statistics and bounds follow only
  // once the path record has been written.
  if (!WritePenState(pdev, mask, state)) return 0;
  if (!document.writer.RecordWrite(opcode, path.summary.size, path.body.data())) return 0;
  StreamStatistics& statistics = document.writer.Statistics();
  statistics.largestPath = std::max(statistics.largestPath, path.summary.largestSubpath);
  AccumulateBounds(pdev, path.summary.bounds);
  return 1;
}

ULONG EndEscapePath(DriverPdev& pdev, ULONG inputSize, const void* input) {
  PathInfo info{};
  // A short input leaves the remaining fields zero, and a longer one is cut to the structure.
  if (input != nullptr) std::memcpy(&info, input, std::min<size_t>(inputSize, sizeof info));
  EscapePathState& escape = pdev.document->escape;
  // An END_PATH without its BEGIN_PATH must not leave the hooks capturing
  // for good.
  if (escape.depth > 0) --escape.depth;
  if (!escape.current) return 0;
  // Tested before the page and error checks, so ending a path without display succeeds even
  // outside a page.
  if (info.renderMode == kRenderNoDisplay) return 1;
  if (info.renderMode > kRenderClosed) return 0;
  // Drawing needs a page of a document that is still being written.
  if (!PageOpen(pdev) || pdev.Failed()) return 0;
  return RenderEscapePath(pdev, *escape.current, info);
}

}  // namespace

bool CaptureEscapePath(DriverPdev& pdev, const std::vector<BYTE>& body, const PathSummary& summary) {
  if (!CapturingEscapePath(pdev)) return false;
  // Every capture makes a new block instead of overwriting the current one, so saved entries keep
  // their older path. A second path in the same bracket replaces the first. The body is copied
  // because the encoder's buffer is reused, and only its first summary.size bytes belong to the
  // path.
  auto path = std::make_shared<EscapePath>();
  path->body.assign(body.begin(), body.begin() + summary.size);
  path->summary = summary;
  pdev.document->escape.current = std::move(path);
  return true;
}

// False means that there is no current path and the caller has to choose the clip itself. True
// means the clip is settled here: the path is written if it was marked as clip, otherwise nothing
// is written and `*result` is TRUE.
bool SelectEscapeClip(DriverPdev& pdev, BOOL* result) {
  const EscapePath* path = pdev.document->escape.current.get();
  if (path == nullptr) return false;
  *result = path->clip ? WriteClipRecord(pdev, ClipKind::Path, path->body.data(), path->summary.size) : TRUE;
  return true;
}

extern "C" ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  // Neither an open page nor a clear error flag is required, so queries are answered at any time;
  // handlers that need a page or a healthy document test for it themselves.
  DriverPdev* pdev = ValidatePdev(pso, true, true);
  if (pdev == nullptr || !pdev->document) return 0;
  // A result of 0 does not set the device's error flag, because it is also the ordinary answer for
  // an unsupported escape.
  return RunHook<ULONG>(pdev, 0, false, [&]() -> ULONG {
    switch (iEsc) {
      case kEscQuerySupport:
        return QuerySupport(*pdev, cjIn, pvIn);
      case kEscPassThrough:
        return StorePassThrough(*pdev, cjIn, pvIn);
      case kEscGetTechnology:
        return GetTechnology(cjOut, pvOut);
      case kEscBeginPath:
        if (!PathEscapesOn(*pdev)) return 0;
        ++pdev->document->escape.depth;
        return 1;
      case kEscClipToPath:
        return PathEscapesOn(*pdev) ? ClipToPath(*pdev, cjIn, pvIn) : 0;
      case kEscEndPath:
        return PathEscapesOn(*pdev) ? EndEscapePath(*pdev, cjIn, pvIn) : 0;
      default:
        return 0;
    }
  });
}
