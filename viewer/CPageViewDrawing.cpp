// The page view's drawing: the sheet and its frame, the pages through the
// reader library, the crossed-out mark of deleted pages, the substitute of
// blank pages, the sample sheet of an empty document, and the page's text.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/spool/TextRecords.h"
#include "platform/base/memory.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text_extent.h"
#include "platform/gdi/text_out.h"
#include "platform/user/clipboard.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "platform/user/text_drawing.h"
#include "platform/user/window.h"
#include "support/base/ArrayUtilities.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/gdi/DeviceQueries.h"
#include "support/gdi/OwnedGdi.h"
#include "support/system/CBusyCursor.h"
#include "support/system/CGlobalBuffer.h"
#include "support/system/CWorkerThread.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/FileQueries.h"
#include "support/system/paper/CStdPaperForms.h"
#include "viewer/CPageView.h"
#include "viewer/CSpoolFileList.h"
#include "viewer/HookContext.h"
#include "viewer/ReaderTable.h"

namespace {

constexpr int kHookStop = 0;
constexpr int kHookPlay = 1;
constexpr int kFitWholePaper = 1;
// DrawBlankSubstitute passes this fit to VqDrawPage, while RenderPage draws ordinary pages with
// kFitWholePaper.
constexpr int kFitContent = 4;
constexpr DWORD kTextBlock = 4096;

void Offset(RECT& rect, int dx, int dy) {
  rect.left += dx;
  rect.right += dx;
  rect.top += dy;
  rect.bottom += dy;
}

// Only records the outline: between BeginPath and EndPath LineTo paints nothing, so the caller
// must stroke or fill the path afterwards, which also discards it. The figure is not closed here;
// an outline whose last side must show under StrokePath has to repeat its first point. The count
// must be at least 1, since the first point is read unconditionally.
void DrawPolyPath(HDC dc, const POINT* points, int count) {
  BeginPath(dc);
  MoveToEx(dc, points[0].x, points[0].y, nullptr);
  for (int i = 1; i < count; ++i) LineTo(dc, points[i].x, points[i].y);
  EndPath(dc);
}

}  // namespace

// Starts from the view's own paper and overrides it with the page's. The fields are changed only
// after the checks have passed, so an early return gives the view's paper whole, never a mixture
// of both.
ViewPaper CPageView::PaperOfSheet(int sheet) const {
  ViewPaper paper = paper_;
  CPageRef ref;
  if (!GetReaderTable() || !GetPageRef(sheet, &ref)) return paper;
  // The reference holds the raw page number, while the paper and orientation queries take the
  // visible one, which depends on whether deleted pages are shown.
  const int visible = ref.file->RawToVisible(ref.page, showDeleted_);
  short id = 0;
  int size[2] = {};
  ref.file->GetPaperSize(visible, showDeleted_, &id, size);
  const WORD orientation = ref.file->GetOrientation(visible, showDeleted_) == 1 ? 1 : 2;
  if (id > 0 && id < 256) {
    const PaperForm* form = StdPaperForms.FindById(id);
    if (!form) return paper;
    paper.id = static_cast<WORD>(id);
    paper.width = form->width;
    paper.height = form->height;
  } else {
    // A custom paper is drawn on its own size: the whole paper fitted into
    // another paper's rectangle would show the page stretched.
    const int resolution = ref.file->GetResolution();
    if (resolution <= 0 || size[0] <= 0 || size[1] <= 0) return paper;
    paper.id = static_cast<WORD>(id);
    // Turns units at the given resolution per inch into thousandths of a millimetre: 4960 units at
    // 600 per inch become 4960 * 25400 / 600 = 209973. MulDiv keeps the product in 64 bits and
    // rounds.
    paper.width = MulDiv(size[0], 25400, resolution);
    paper.height = MulDiv(size[1], 25400, resolution);
  }
  paper.orientation = orientation;
  return paper;
}

void CPageView::DrawSheet(HDC dc, HRGN region, CWorkerThread* stopper) {
  (void)PaintSheet(dc, 0, GetCurrentSheet(), region, kSheetToDc, nullptr, nullptr, stopper);
}

// Draws one sheet either into the caller's DC or, for text, into a scratch DC while CollectText
// fills a buffer. A resolution of 0 takes the DC's own. The outcome of the page drawing is not
// passed on, so true does not mean that the page was drawn to its end. The caller owns the handle
// stored in result.
bool CPageView::PaintSheet(HDC dc, int resolution, int sheet, HRGN region, int kind, const void* data, HANDLE* result,
                           CWorkerThread* stopper) {
  if (!dc || (kind != kSheetToDc && kind != kSheetToText)) return false;
  const ViewPaper paper = PaperOfSheet(sheet);
  const int dpiX = resolution ? resolution : GetDeviceCaps(dc, LOGPIXELSX);
  const int dpiY = resolution ? resolution : GetDeviceCaps(dc, LOGPIXELSY);
  SheetGeometry geometry = ComputeSheetGeometry(paper, zoomLevel_, GetClient(), !popup_, dpiX, dpiY);
  // Both rectangles move by the same offsets, so the page area keeps its place within the sheet.
  Offset(geometry.sheet, offsetX_, offsetY_);
  Offset(geometry.pageArea, offsetX_, offsetY_);

  HDC target = dc;
  OwnedDC memory;
  CGlobalBuffer buffer;
  TextExtraction text;
  TextExtraction* collecting = nullptr;
  if (kind == kSheetToText) {
    if (!buffer.Alloc(kTextBlock, GMEM_MOVEABLE, kTextBlock)) return false;
    // A new memory DC holds a bitmap of one pixel, so the drawing leaves no picture; it is run for
    // the text records that reach the hook.
    memory.reset(CreateCompatibleDC(dc));
    if (!memory) return false;
    target = memory.get();
    text.buffer = &buffer;
    text.options = static_cast<const TextCopyOptions*>(data);
    collecting = &text;
    // The distances are copied first because the next call sets the sheet's own corner to zero. A
    // sheet at (30, 20) moves to (0, 0), and the page area moves by the same -30 and -20.
    const int dx = geometry.sheet.left, dy = geometry.sheet.top;
    Offset(geometry.sheet, -dx, -dy);
    Offset(geometry.pageArea, -dx, -dy);
  }

  // Only the low word is compared, so flags above it do not affect which frame is drawn.
  if ((zoomLevel_ & 0xFFFF) != kZoomNormal) {
    if (!result) {
      FillRect(target, &geometry.sheet, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      FrameRect(target, &geometry.sheet, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    DrawPages(target, sheet, geometry.pageArea, region, collecting, stopper);
  } else {
    DrawSheetFrame(target, geometry.sheet, true);
    DrawPages(target, sheet, geometry.pageArea, region, collecting, stopper);
    // Drawn again over the page so that its output cannot cover the outline and the folded corner.
    // This time the outline is only stroked, as filling it would wipe out the page.
    DrawSheetFrame(target, geometry.sheet, false);
  }
  // Removes any clip region left in the target, including one the caller had selected before the
  // call.
  SelectClipRgn(target, nullptr);

  if (kind == kSheetToText && result) {
    // Text on the clipboard must end in a zero byte. A sheet without text thus gives an empty
    // string and not a failure.
    if (!buffer.AppendByte(0)) return false;
    *result = buffer.Detach();
  }
  return true;
}

// The right and bottom edges are exclusive, so the outline stops one pixel short of them. For a
// sheet of 200 by 300 at the origin it runs down to (0, 299), across to (199, 299), up to (199,
// 9), in to (190, 9), up to (190, 0) and back to the start.
void CPageView::DrawSheetFrame(HDC dc, const RECT& sheet, bool filled) {
  SelectedObject pen(dc, GetStockObject(BLACK_PEN));
  SelectedObject brush(dc, GetStockObject(WHITE_BRUSH));
  const LONG l = sheet.left, t = sheet.top, r = sheet.right, b = sheet.bottom;
  const POINT outline[] = {{l, t}, {l, b - 1}, {r - 1, b - 1}, {r - 1, t + 9}, {r - 10, t + 9}, {r - 10, t}, {l, t}};
  DrawPolyPath(dc, outline, 7);
  if (filled) {
    StrokeAndFillPath(dc);
  } else {
    StrokePath(dc);
  }
  // Three points are enough: StrokeAndFillPath closes the figure itself, and that closing side is
  // the diagonal of the fold.
  const POINT fold[] = {{r - 10, t}, {r - 10, t + 9}, {r - 1, t + 9}};
  DrawPolyPath(dc, fold, 3);
  StrokeAndFillPath(dc);
  // The cut-off corner takes the window's background colour.
  const POINT corner[] = {{r - 9, t}, {r, t}, {r, t + 9}};
  SelectedObject face(dc, GetSysColorBrush(COLOR_BTNFACE));
  SelectedObject noPen(dc, GetStockObject(NULL_PEN));
  DrawPolyPath(dc, corner, 3);
  FillPath(dc);
}

void CPageView::DrawPages(HDC dc, int sheet, const RECT& pageArea, HRGN region, TextExtraction* text,
                          CWorkerThread* stopper) {
  // One page per sheet: the page fills the page area.
  const int index = visiblePages_ > 0 ? sheet : 0;
  // A null region means that everything is wanted. Otherwise any overlap with the page area is
  // enough to have the whole page drawn.
  if (region && !RectInRegion(region, &pageArea)) return;
  if (!DrawPage(dc, pageArea, index, text, stopper) && stopper) return;
}

bool CPageView::DrawPage(HDC dc, const RECT& page, int index, TextExtraction* text, CWorkerThread* stopper) {
  if (visiblePages_ > 0) return RenderPage(dc, page, index, text, stopper);
  DrawSampleSheet(dc, page, index);
  return true;
}

// Draws a ruled sheet with the page number in a black badge, in place of a page when there are no
// visible pages.
void CPageView::DrawSampleSheet(HDC dc, const RECT& page, int index) {
  OwnedBrush paper(CreateSolidBrush(RGB(255, 255, 192)));
  FillRect(dc, &page, paper.get());
  const int width = page.right - page.left, height = page.bottom - page.top;
  const int insetX = width / 6, insetY = height / 10;
  // A height of 1100 gives an inset of 110 and a spacing of 880 / 14 = 62, so the lines run from
  // 110 to 978, fifteen in all.
  const int spacing = (height - 2 * insetY) / 14;
  for (int y = page.top + insetY; y < page.bottom - insetY; y += spacing) {
    MoveToEx(dc, page.left + insetX, y, nullptr);
    LineTo(dc, page.right - insetX, y);
    // A page area 15 high or less has a spacing of 0, and y would never advance; one line is drawn
    // and the loop ends.
    if (spacing <= 0) break;
  }
  char number[16];
  const int length = std::snprintf(number, sizeof number, "%d", index + 1);
  SIZE extent{};
  GetTextExtentPoint32A(dc, number, length, &extent);
  const int w = extent.cx, h = extent.cy;
  // The badge grows with the number's extent: 10 by 16 gives a box 12 wide and 18 high, placed 10
  // to the right of the page's corner and 8 below it.
  RECT badge{page.left + w, page.top + h / 2, page.left + w + w * 5 / 4, page.top + h / 2 + h * 9 / 8};
  {
    SelectedObject brush(dc, GetStockObject(BLACK_BRUSH));
    RoundRect(dc, badge.left, badge.top, badge.right, badge.bottom, 3, 3);
  }
  OwnedFont font(CreateFontInPoints(dc, ProductInfo.DefaultFontFace, 8));
  SelectedObject selected(dc, font.get());
  const COLORREF colour = SetTextColor(dc, RGB(255, 255, 255));
  const int mode = SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, number, length, &badge, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SetBkMode(dc, mode);
  SetTextColor(dc, colour);
}

void CPageView::DrawDeletedCross(HDC dc, const RECT& page, int dpiX) {
  // The width follows the resolution, 15 at 600 dpi and 2 at 96, and does not fall below 1.
  OwnedPen red(CreatePen(PS_SOLID, std::max(1, dpiX / 40), RGB(255, 0, 0)));
  // Declared after the pen it selects, so it is destroyed first; GDI cannot delete a pen that is
  // still selected into a DC.
  SelectedObject pen(dc, red.get());
  // A fifth is left free on each side: on a page of 500 by 1000 the cross covers the middle 300 by
  // 600.
  const int dx = (page.right - page.left) / 5, dy = (page.bottom - page.top) / 5;
  const RECT cross{page.left + dx, page.top + dy, page.right - dx, page.bottom - dy};
  MoveToEx(dc, cross.left, cross.top, nullptr);
  LineTo(dc, cross.right, cross.bottom);
  MoveToEx(dc, cross.right, cross.top, nullptr);
  LineTo(dc, cross.left, cross.bottom);
}

// Sets the reader's options and callbacks on the file's handle, draws the page or its substitute,
// and takes the callbacks off again. False means that there is no reader, that the page was not
// found, or that VqDrawPage returned 0.
bool CPageView::RenderPage(HDC dc, const RECT& page, int index, TextExtraction* text, CWorkerThread* stopper) {
  CPageRef ref;
  if (!GetReaderTable() || !GetPageRef(index, &ref)) return false;
  HVQFILE handle = ref.file->GetHandle();
  vq::VqSetColoredTextType(handle, coloredTextType_);
  vq::VqSetEmbFontGraphics(handle, 0);
  vq::VqSetRespaceText(handle, 1);
  PageDrawingHooks hooks{stopper, text};
  // The callbacks get a number and look the hooks up through HookContext::Find. Both objects live
  // on this stack frame, so the callbacks must be cleared before it ends.
  HookContext context(&hooks);
  if (text) {
    vq::VqSetCallback(handle, 1, reinterpret_cast<VqCallbackProc>(&CPageView::CollectText), context.number());
  }
  vq::VqSetCallback(handle, 0, reinterpret_cast<VqCallbackProc>(&CPageView::FilterRecord), context.number());
  bool drawn = true;
  if (vq::VqIsBlankPage(handle, ref.page)) {
    DrawBlankSubstitute(dc, page);
  } else {
    vq::VqEnablePathEscapes(handle, 0);
    vq::VqEnableXorReduction(handle, 0);
    drawn = vq::VqDrawPage(handle, static_cast<UINT>(ref.page), dc, &page, kFitWholePaper, 0, nullptr) != 0;
  }
  // Slot 1 is cleared even if no text was wanted. Nothing returns between setting and clearing; an
  // early exit added there would leave callbacks with the number of a finished context.
  vq::VqClearCallback(handle, 0);
  vq::VqClearCallback(handle, 1);
  // Comes after the page so that the cross lies on top, and applies to blank pages as well. The
  // deletion test takes the raw page number.
  if (ref.file->IsDeletedPage(ref.page)) DrawDeletedCross(dc, page, GetDeviceCaps(dc, LOGPIXELSX));
  return drawn;
}

// Opens the substitute file anew for each call and draws its first page. If the file is missing or
// does not open, the area stays as it was. No callbacks are set on this handle, so a stop request
// is not noticed here and no text is collected.
void CPageView::DrawBlankSubstitute(HDC dc, const RECT& page) const {
  const CString path = GetDataFilePath("blank.vq");
  if (path.IsEmpty() || !FileExists(path.GetString(), false)) return;
  CSpoolFileList blank;
  if (!blank.OpenFile(path.GetString(), 0, 0, nullptr)) return;
  vq::VqDrawPage(blank.GetFirstHandle(), 0, dc, &page, kFitContent, 0, nullptr);
}

// Returns a handle the caller must free or hand on, or null on failure. The window's DC is
// released either way.
HANDLE CPageView::RenderSheetImage(int sheet, int kind, const void* data) {
  HDC dc = GetDC(window_);
  if (!dc) return nullptr;
  HANDLE result = nullptr;
  if (!PaintSheet(dc, 0, sheet, nullptr, kind, data, &result)) result = nullptr;
  ReleaseDC(window_, dc);
  return result;
}

// The clipboard is opened before any setting changes, so that failure can return at once. From
// PushSettings on there must be no early return, or the temporary zoom and text colour would stay
// in the view. The old clipboard contents are lost even if the rendering fails.
void CPageView::CopySheetToClipboard(int sheet, int kind, const void* options) {
  CBusyCursor busy;
  if (!OpenClipboard(window_)) {
    ShowApiError("OpenClipboard");
    return;
  }
  EmptyClipboard();
  PushSettings(0x40 | 0x80);
  zoomLevel_ = kZoomBySelf | kZoom100;
  coloredTextType_ = 1;
  const bool hasWindow = window_ && IsWindow(window_);
  // A repaint during the rendering would use the temporary settings, so painting is held off until
  // PopSettings has run. Painting missed meanwhile is not made up for by itself, hence the
  // InvalidateRect at the end.
  if (hasWindow) SendMessageA(window_, WM_SETREDRAW, FALSE, 0);
  HANDLE image = RenderSheetImage(sheet, kind, options);
  if (!image) {
    ShowInternalError("could not create page image");
  } else if (!SetClipboardData(CF_TEXT, image)) {
    // The system owns the memory once SetClipboardData succeeds, so it is freed only on failure.
    GlobalFree(image);
    ShowApiError("SetClipboardData");
  }
  if (!CloseClipboard()) ShowApiError("CloseClipboard");
  PopSettings();
  if (hasWindow) {
    SendMessageA(window_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(window_, nullptr, TRUE);
  }
}

// Polls the worker thread from within the reader's drawing. Without hooks, or without a stopper as
// in the clipboard copy, the record is played.
int CPageView::FilterRecord(CVqFile*, RecordDescriptor*, DWORD context) {
  const auto* hooks = static_cast<const PageDrawingHooks*>(HookContext::Find(context));
  return hooks && hooks->stopper && hooks->stopper->IsStopRequested() ? kHookStop : kHookPlay;
}

// Appends one run to the buffer, with a separator worked out from where the previous run ended.
// The runs are kept in the order they arrive and are not sorted by position. The result is 0 on
// every path.
int CPageView::CollectText(CVqFile*, TextRunInfo* run, DWORD context) {
  auto* hooks = static_cast<PageDrawingHooks*>(HookContext::Find(context));
  TextExtraction* state = hooks ? hooks->text : nullptr;
  if (!state || !state->buffer || !run) return 0;
  const char* characters = run->ansi;
  int count = run->ansiCount;
  int width = 0;
  std::vector<char> converted;
  if (count > 0 && characters) {
    width = run->ansiWidths ? SumInts(run->ansiWidths, count) : 0;
  } else if (run->wideCount > 0 && run->wide) {
    // Sized for the whole run: no code page takes more than four bytes for
    // a UTF-16 unit.
    std::vector<WCHAR> wide(run->wide, run->wide + run->wideCount);
    // The conversion is given no length, so the copy needs its own terminating zero.
    wide.push_back(0);
    converted.assign(static_cast<size_t>(run->wideCount) * 4 + 1, '\0');
    const UINT codePage = run->textState ? run->textState->codePage : CP_ACP;
    ConvertWideToAnsi(converted.data(), static_cast<int>(converted.size()), wide.data(), codePage);
    characters = converted.data();
    // The buffer starts out filled with zeros, so a conversion that writes nothing gives a count
    // of 0 and the run is dropped below.
    count = static_cast<int>(std::strlen(converted.data()));
    width = run->wideWidths ? SumInts(run->wideWidths, run->wideCount) : 0;
  }
  if (count <= 0 || !characters) return 0;
  const WORD last = GetLastTextChar(characters, count, (run->languageFlags & 1) != 0, nullptr);
  // The position packs x into the low word and y into the high word. The cast to short keeps the
  // sign: 0xFFF6 is -10.
  const short x = static_cast<short>(LOWORD(run->position));
  const short y = static_cast<short>(HIWORD(run->position));
  CGlobalBuffer& out = *state->buffer;
  // The first run has nothing before it and gets no separator. After that a change of y starts a
  // new line, unless the options turn line breaks off; null options leave them on.
  if (state->count > 0) {
    if (y != state->line) {
      if (!state->options || state->options->lineBreaks) (void)out.Append("\r\n", 2);
    } else if (state->endX < x && state->lastChar != ' ' && last != ' ') {
      (void)out.AppendByte(' ');
    }
  }
  (void)out.Append(characters, static_cast<DWORD>(count));
  state->position = run->position;
  // The next run on this line is measured against this end. A run at 100 that is 50 wide ends at
  // 150, so one starting at 153 gets a space before it unless either side already has one, while
  // one starting at 150 is joined directly. Runs without widths end where they start.
  state->endX = static_cast<short>(x + width);
  state->line = y;
  state->lastChar = last;
  ++state->count;
  return 0;
}
