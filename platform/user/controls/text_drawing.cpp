// DrawText and DrawFocusRect.
#include "platform/user/text_drawing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/text_extent.h"
#include "platform/gdi/text_metrics.h"
#include "platform/gdi/text_out.h"

namespace {

// "&File" becomes "File" and "A&&B" becomes "A&B". A lone ampersand at the very end is dropped as
// well.
std::u16string WithoutPrefixes(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == u'&') {
      out += u'&';
      ++i;
    }
  }
  return out;
}

// There is at least one line, even for empty text, so the height is never zero lines. CR LF counts
// as one break and a lone CR or LF as one each; a trailing break adds an empty line. With
// `single`, breaks are dropped and "a\r\nb" comes out as "ab".
std::vector<std::u16string> Lines(std::u16string_view text, bool single) {
  std::vector<std::u16string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n') {
      lines.back() += c;
      continue;
    }
    if (single) continue;
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    lines.emplace_back();
  }
  return lines;
}

int Width(HDC hdc, const std::u16string& line) {
  SIZE size{0, 0};
  if (!line.empty()) GetTextExtentPoint32W(hdc, line.c_str(), static_cast<int>(line.size()), &size);
  return size.cx;
}

// Shared by both DrawText forms: prefixes go first, then the text is split, so the widths measured
// are those of the text shown.
int Draw(HDC hdc, std::u16string_view text, LPRECT rect, UINT format) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TEXTMETRICW metrics;
  if (!GetTextMetricsW(hdc, &metrics)) return 0;
  const std::u16string shown = (format & DT_NOPREFIX) ? std::u16string(text) : WithoutPrefixes(text);
  const bool single = (format & DT_SINGLELINE) != 0;
  const std::vector<std::u16string> lines = Lines(shown, single);
  const int height = metrics.tmHeight * static_cast<int>(lines.size());
  // Measuring only: nothing is drawn, and left and top stay as the caller set them.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const std::u16string& line : lines) widest = std::max(widest, Width(hdc, line));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  int y = rect->top;
  // With top 10, bottom 50 and a height of 16, centring gives 10 + (40 - 16) / 2 = 22. DT_BOTTOM
  // is tested later and so wins over DT_VCENTER, giving 34.
  if (single && (format & DT_VCENTER)) y = rect->top + (rect->bottom - rect->top - height) / 2;
  if (single && (format & DT_BOTTOM)) y = rect->bottom - height;
  const UINT clip = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
  for (const std::u16string& line : lines) {
    int x = rect->left;
    if (format & (DT_CENTER | DT_RIGHT)) {
      // A line of 40 in a width of 100 leaves 60: centred it starts 30 in, right-aligned 60 in. A
      // line too wide makes this negative and starts left of the rectangle.
      const int spare = rect->right - rect->left - Width(hdc, line);
      x += (format & DT_CENTER) ? spare / 2 : spare;
    }
    ExtTextOutW(hdc, x, y, clip, rect, line.c_str(), static_cast<UINT>(line.size()), nullptr);
    y += metrics.tmHeight;
  }
  return height;
}

}  // namespace

// A negative count means the text ends at its null. Otherwise `count` is in bytes, so the cut is
// made before the conversion to UTF-16.
int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
  if (!text) return 0;
  const std::string_view ansi = count < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(count));
  return Draw(hdc, platform::Utf16FromAnsi(ansi), rect, format);
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  if (!text) return 0;
  const std::u16string_view wide =
      count < 0 ? std::u16string_view(text) : std::u16string_view(text, static_cast<size_t>(count));
  return Draw(hdc, wide, rect, format);
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  if (!rect) return FALSE;
  // Right and bottom are exclusive in a RECT, so the last dots lie one pixel inside them.
  const int right = rect->right - 1;
  const int bottom = rect->bottom - 1;
  if (right < rect->left || bottom < rect->top) return TRUE;
  BOOL done = TRUE;
  // Dots on the grid of the rectangle's corner, so that drawing twice
  // inverts each dot twice.
  for (int x = rect->left; x <= right; x += 2) {
    done &= PatBlt(hdc, x, rect->top, 1, 1, DSTINVERT);
    if (bottom != rect->top) done &= PatBlt(hdc, x, bottom, 1, 1, DSTINVERT);
  }
  // Starts below the top row and stops short of the bottom one: a corner dot inverted a second
  // time would vanish.
  for (int y = rect->top + 2; y < bottom; y += 2) {
    done &= PatBlt(hdc, rect->left, y, 1, 1, DSTINVERT);
    if (right != rect->left) done &= PatBlt(hdc, right, y, 1, 1, DSTINVERT);
  }
  return done;
}
