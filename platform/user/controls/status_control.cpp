// The "msctls_statusbar32" control: a row of parts along the bottom of its
// parent, each with a text and an icon.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/user/controls.h"
#include "platform/user/controls/control_drawing.h"
#include "platform/user/icons.h"
#include "platform/user/metrics.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// Holds a row of parts in a heap record hung on the window and draws them from left to right.
// StatusBarProcedure creates the record at WM_NCCREATE, places the bar at WM_CREATE and frees the
// record at WM_NCDESTROY. The SB_ messages read or change single parts, and each change
// invalidates the whole bar. The font sits in a slot of its own, outside the record.
enum Slot { kState, kFont };

// The height of a bar: a line of the dialog font and its borders.
constexpr int kBarHeight = 20;
// Matches the one-byte part index that SetText takes, which reaches 0 to 255.
constexpr int kMaxParts = 256;
constexpr int kTextMargin = 3;

struct Part {
  int right = -1;  // -1: to the bar's right edge
  std::u16string text;
  // Borrowed: the bar draws it but never destroys it.
  HICON icon = nullptr;
  UINT drawing = 0;  // SBT_ style bits
};

struct BarState {
  // Starts with one part that spans the bar, so a text can be set before any SB_SETPARTS.
  std::vector<Part> parts = std::vector<Part>(1);
};

// The state lives as long as the control; only its own thread reaches it.
BarState* State(HWND window) { return reinterpret_cast<BarState*>(ControlState(window, kState)); }

// The pointer leads into the vector and holds only until SetParts resizes it, so it should not be
// kept past the message.
Part* PartAt(BarState* state, WPARAM index) { return index < state->parts.size() ? &state->parts[index] : nullptr; }

LRESULT SetParts(HWND window, BarState* state, WPARAM count, LPARAM lParam) {
  const auto* edges = reinterpret_cast<const int*>(lParam);
  // Checked before anything changes, so a refused call leaves the old parts in place.
  if (count == 0 || count > kMaxParts || !edges) return FALSE;
  // Parts that remain keep their text, icon and style; added ones start empty, and those past the
  // new count are lost.
  state->parts.resize(count);
  for (WPARAM i = 0; i < count; ++i) state->parts[i].right = edges[i];
  InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

LRESULT GetParts(const BarState* state, WPARAM room, LPARAM lParam) {
  auto* edges = reinterpret_cast<int*>(lParam);
  // Writes no more than `room` edges but the result is the full count: with 3 parts and room for
  // 2, two edges are written and 3 returned. A null buffer just asks for the count.
  for (size_t i = 0; edges && i < std::min<size_t>(room, state->parts.size()); ++i) edges[i] = state->parts[i].right;
  return static_cast<LRESULT>(state->parts.size());
}

LRESULT SetText(HWND window, BarState* state, WPARAM wParam, std::u16string text) {
  // The low byte of wParam is the part and the next byte its style: 0x0102 means part 2 with style
  // 0x0100.
  Part* part = PartAt(state, LOBYTE(LOWORD(wParam)));
  if (!part) return FALSE;
  part->text = std::move(text);
  part->drawing = static_cast<UINT>(wParam & 0xFF00);
  InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

// The part's text length in the low word, its drawing style in the high.
LRESULT TextLength(const Part& part) { return MAKELONG(part.text.size(), part.drawing); }

void Draw(const BarState& state, HWND window, HDC hdc, const RECT& client) {
  FillSolid(hdc, client, GetSysColor(COLOR_BTNFACE));
  const auto font = reinterpret_cast<HFONT>(ControlState(window, kFont));
  LONG left = 0;
  for (const Part& part : state.parts) {
    // Edges are distances from the bar's left, not widths, and are cut at the client's right edge.
    const LONG right = part.right < 0 ? client.right : std::min<LONG>(part.right, client.right);
    // A part whose edge does not pass the one before is left out and `left` stays. In a bar 300
    // wide, edges 100, 80 and -1 show the first part from 0 to 100 and the third from 100 to 300.
    if (right <= left) continue;
    // Ending 2 pixels early leaves a gap before the next part: a part from 0 to 100 gets a box
    // from 0 to 98 and its text runs from 3 to 95.
    const RECT box = {left, client.top + 2, right - 2, client.bottom};
    if (!(part.drawing & SBT_NOBORDERS)) DrawEdge3d(hdc, box, true);
    RECT text = {box.left + kTextMargin, box.top + 2, box.right - kTextMargin, box.bottom - 1};
    if (part.icon) {
      const int side = GetSystemMetrics(SM_CXSMICON);
      DrawIcon(hdc, text.left, text.top, part.icon);
      // The text moves over by the system's small icon width, whatever size the icon itself has.
      text.left += side + kTextMargin;
    }
    DrawLabel(hdc, text, part.text, font, GetSysColor(COLOR_BTNTEXT), TextAlign::Left);
    left = right;
  }
}

// At the bottom of the parent's client area, its whole width.
void PlaceAtBottom(HWND window) {
  HWND parent = GetParent(window);
  if (!parent) return;
  RECT client = {};
  GetClientRect(parent, &client);
  // In a parent whose client area is 400 high the bar's top is at 380.
  MoveWindow(window, 0, client.bottom - kBarHeight, client.right, kBarHeight, TRUE);
}

}  // namespace

LRESULT StatusBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      SetControlState(window, kState, reinterpret_cast<LONG_PTR>(new BarState));
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_NCDESTROY:
      delete State(window);
      // Cleared so that later messages meet the null test below and not a freed record.
      SetControlState(window, kState, 0);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_CREATE:
      PlaceAtBottom(window);
      return 0;
    default:
      break;
  }
  BarState* state = State(window);
  if (!state) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  switch (message) {
    case SB_SETPARTS:
      return SetParts(window, state, wParam, lParam);
    case SB_GETPARTS:
      return GetParts(state, wParam, lParam);
    case SB_SETTEXTA:
      // Parts store UTF-16 only; 8-bit text is converted on the way in here and on the way out in
      // SB_GETTEXTA.
      return SetText(window, state, wParam, Utf16FromAnsi(lParam ? reinterpret_cast<LPCSTR>(lParam) : ""));
    case SB_SETTEXTW:
      return SetText(window, state, wParam,
                     lParam ? std::u16string(reinterpret_cast<const char16_t*>(lParam)) : std::u16string());
    case SB_GETTEXTLENGTHA:
    case SB_GETTEXTLENGTHW: {
      const Part* part = PartAt(state, wParam);
      return part ? TextLength(*part) : 0;
    }
    case SB_GETTEXTA:
    case SB_GETTEXTW: {
      const Part* part = PartAt(state, wParam);
      if (!part) return 0;
      if (lParam && message == SB_GETTEXTA) {
        const std::string text = AnsiFromUtf16(part->text);
        // The extra one copies the terminator. No buffer size comes with the message, so the
        // caller must have made room for the whole text and its end.
        std::copy(text.c_str(), text.c_str() + text.size() + 1, reinterpret_cast<char*>(lParam));
      } else if (lParam) {
        std::copy(part->text.c_str(), part->text.c_str() + part->text.size() + 1, reinterpret_cast<char16_t*>(lParam));
      }
      return TextLength(*part);
    }
    case SB_SETICON: {
      Part* part = PartAt(state, wParam);
      if (!part) return FALSE;
      // The icon it replaces is neither destroyed nor returned; a caller who needs it must fetch
      // it with SB_GETICON first.
      part->icon = reinterpret_cast<HICON>(lParam);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETICON: {
      const Part* part = PartAt(state, wParam);
      return part ? reinterpret_cast<LRESULT>(part->icon) : 0;
    }
    case WM_ERASEBKGND:
      // Draw fills the client area before the parts, so no separate erasing is needed.
      return 1;
    case WM_PAINT:
      PaintClient(window, [state, window](HDC hdc, const RECT& client) { Draw(*state, window, hdc, client); });
      return 0;
    default:
      // Tried last, after the bar's own messages; kFont names the slot that Draw takes the font
      // from.
      if (TextAndFontMessage(window, message, wParam, lParam, kFont, &result)) return result;
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace platform
