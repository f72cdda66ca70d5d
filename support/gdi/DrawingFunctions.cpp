/*
 * Paints the items of an owner-drawn list, prepares an off-screen bitmap and fills rectangles.
 * Item painting and the solid fill both rely on ExtTextOut with ETO_OPAQUE, which covers a
 * rectangle with the DC's background colour, so that colour is set before the call and the earlier
 * one put back after it. DrawCheckListItem picks the colours and the text height, then leaves the
 * placing of the text to DrawItemText. CreateCanvasBitmap is independent of both and passes
 * ownership of the bitmap to its caller on success.
 */
#include "support/gdi/DrawingFunctions.h"

#include <algorithm>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_metrics.h"
#include "platform/gdi/text_out.h"
#include "platform/mfc/cstring.h"
#include "platform/user/controls.h"
#include "platform/user/system_parameters.h"
#include "platform/user/text_drawing.h"
#include "support/gdi/OwnedGdi.h"

namespace {

constexpr COLORREF kDisabledText = RGB(128, 128, 128);

// Expects the text and background colours to be set in the DC already.
void DrawItemText(HWND list, const DRAWITEMSTRUCT& item, int textHeight) {
  const HDC dc = item.hDC;
  const int itemHeight = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, item.itemID, 0));
  // A 20-pixel item with 16-pixel text gets an offset of 2; text taller than the item starts at
  // its top instead of above it.
  const int offset = std::max(0, (itemHeight - textHeight) / 2);
  RECT rect = item.rcItem;
  // This empty text output fills the full item, so it must come before the left edge moves in;
  // otherwise the margin would keep its old pixels.
  ExtTextOut(dc, 0, 0, ETO_OPAQUE, &rect, static_cast<LPCTSTR>(nullptr), 0, nullptr);
  rect.left += GetDeviceCaps(dc, LOGPIXELSX) / 16;
  const LRESULT length = SendMessage(list, LB_GETTEXTLEN, item.itemID, 0);
  // LB_ERR is negative, so a failed query ends here just as an empty text does, with only the
  // background drawn.
  if (length <= 0) return;
  CString text;
  // LB_GETTEXT also writes a terminating null, which the extra character makes room for.
  SendMessage(list, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.GetBuffer(static_cast<int>(length) + 1)));
  text.ReleaseBuffer(static_cast<int>(length));
  ExtTextOut(dc, rect.left, rect.top + offset, ETO_OPAQUE | ETO_CLIPPED, &rect, text.GetString(),
             static_cast<UINT>(text.GetLength()), nullptr);
}

}  // namespace

void DrawCheckListItem(HWND list, const DRAWITEMSTRUCT& item, BOOL itemEnabled, int* textHeight) {
  const HDC dc = item.hDC;
  // itemID is unsigned; an empty list box sends -1 to have its focus shown, which the cast makes
  // recognisable.
  const bool draws = static_cast<int>(item.itemID) >= 0 && (item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT));
  if (draws) {
    const bool enabled = IsWindowEnabled(list) && itemEnabled;
    COLORREF text = enabled ? GetSysColor(COLOR_WINDOWTEXT) : kDisabledText;
    COLORREF back = GetSysColor(COLOR_WINDOW);
    if (enabled && (item.itemState & ODS_SELECTED)) {
      text = GetSysColor(COLOR_HIGHLIGHTTEXT);
      back = GetSysColor(COLOR_HIGHLIGHT);
    }
    const COLORREF previousText = SetTextColor(dc, text);
    const COLORREF previousBack = SetBkColor(dc, back);
    // The caller keeps the height between calls, so it must set it back to 0 when the list's font
    // changes.
    if (*textHeight == 0) {
      TEXTMETRIC metrics{};
      if (GetTextMetrics(dc, &metrics)) *textHeight = metrics.tmHeight;
    }
    DrawItemText(list, item, *textHeight);
    SetTextColor(dc, previousText);
    SetBkColor(dc, previousBack);
  }
  // DrawFocusRect inverts pixels, so drawing the same rectangle a second time removes it. This
  // serves both gaining and losing the focus.
  if (item.itemAction & ODA_FOCUS) DrawFocusRect(dc, &item.rcItem);
}

bool CreateCanvasBitmap(HDC reference, SIZE size, HDC memoryDc, HBITMAP* bitmap, HBITMAP* previous) {
  *bitmap = nullptr;
  int bits = GetDeviceCaps(memoryDc, BITSPIXEL);
  // 64 bits: a page view at high zoom reaches sizes whose byte count wraps
  // past 2^32 and would pass for small.
  const unsigned long long bytes = static_cast<unsigned long long>(std::max<LONG>(0, size.cx)) *
                                   static_cast<unsigned long long>(std::max<LONG>(0, size.cy)) *
                                   static_cast<unsigned long long>(std::max(0, bits)) / 8;
  // At 32 bits, 2000 x 1250 pixels take exactly 10,000,000 bytes and stay in colour; one more row
  // makes the bitmap monochrome.
  if (bits > 1 && bytes > kCanvasColourBytesLimit) bits = 1;
  OwnedBitmap made(bits > 1 ? CreateCompatibleBitmap(reference, size.cx, size.cy) : nullptr);
  // Reached both when colour was ruled out above and when the colour bitmap could not be made.
  if (!made) {
    made.reset(CreateCompatibleBitmap(memoryDc, size.cx, size.cy));
    bits = 1;
  }
  // Zeroed so that a failed GetObjectA leaves bmBitsPixel at 0, which makes the second branch
  // below drop the bitmap.
  BITMAP facts{};
  if (made && GetObjectA(made.get(), sizeof(facts), &facts) && facts.bmBitsPixel > bits) {
    // Deleted before the next is made: the process's GDI objects are few.
    made.reset();
    made.reset(CreateCompatibleBitmap(memoryDc, size.cx, size.cy));
    if (made && !GetObjectA(made.get(), sizeof(facts), &facts)) made.reset();
  } else if (made && facts.bmBitsPixel == 0) {
    made.reset();
  }
  if (!made) return false;
  if (previous) {
    *previous = static_cast<HBITMAP>(SelectObject(memoryDc, made.get()));
    // The bitmap did not get into the DC, so `made` can delete it on return, and *bitmap is still
    // null.
    if (!*previous) return false;
    // A new bitmap's pixels are undefined, and painting them needs the bitmap selected first.
    PatBlt(memoryDc, 0, 0, size.cx, size.cy, WHITENESS);
  }
  *bitmap = made.release();
  return true;
}

void FillSolidRectKeepBk(HDC dc, const RECT& rect, COLORREF colour) {
  const COLORREF previous = SetBkColor(dc, colour);
  ExtTextOut(dc, 0, 0, ETO_OPAQUE, &rect, static_cast<LPCTSTR>(nullptr), 0, nullptr);
  SetBkColor(dc, previous);
}
