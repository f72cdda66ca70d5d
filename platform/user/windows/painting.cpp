// Update regions, WM_PAINT and the DCs of windows.
#include "platform/user/painting.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dc/window_dcs.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/png.h"
#include "platform/gdi/regions.h"
#include "platform/user/display/display.h"
#include "platform/user/messages/thread_queue.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// Keeps one pending update rectangle per window, turns it into WM_PAINT, and hands out DCs that
// draw on a bitmap shared by a top-level window and its descendants. Invalidate grows the
// rectangle and wakes the window's thread, FindWindowToPaint picks a window that is due,
// BeginPaint takes the rectangle and clears it, and EndPaint presents it. The window tables and
// the update fields are read and changed under the recursive WindowState().mutex. Messages are
// sent after this code has let go of that mutex, because a window procedure on another thread
// needs it to paint.
RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// Right and bottom are exclusive, so equal edges already count as empty: {5,0,5,10} covers no
// pixel.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The client area moved to its own origin: {8,30,408,330} inside the window becomes {0,0,400,300}.
RECT ClientSize(const Window& w) {
  const RECT c = ClientInWindow(w);
  return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

// The caller holds the window mutex. A null rect means the whole client area, and a given one is
// cut to it. With `children` set, descendants are marked whole whatever `rect` was, even when
// nothing of it lay inside this window.
void Invalidate(Window* w, const RECT* rect, bool erase, bool children) {
  const RECT whole = ClientSize(*w);
  RECT area = rect ? *rect : whole;
  area = RECT{std::max(area.left, whole.left), std::max(area.top, whole.top), std::min(area.right, whole.right),
              std::min(area.bottom, whole.bottom)};
  if (!Empty(area)) {
    // The union also covers the space between: {0,0,10,10} and {50,50,60,60} give {0,0,60,60}. The
    // flag decides whether the old rectangle counts, since BeginPaint clears the flag and leaves
    // the rectangle as it was.
    w->update = w->updatePending ? Union(w->update, area) : area;
    w->updatePending = true;
    // An erase once asked for stays until the update is taken or validated; a later call without
    // erase doesn't cancel it.
    w->eraseBackground = w->eraseBackground || erase;
    WakeForPaint(*w);
  }
  if (!children) return;
  for (HWND child : w->children) {
    if (Window* c = FindWindowObject(child)) Invalidate(c, nullptr, erase, true);
  }
}

// Stops at the first window without WS_CHILD, even if it has a parent. Gives null when a parent's
// handle is no longer known.
Window* TopLevelWindow(Window* w) {
  while (w && (w->style & WS_CHILD) && w->parent) w = FindWindowObject(w->parent);
  return w;
}

// The top-level window's surface, made or made again at its size.
HBITMAP SurfaceOf(Window* top) {
  // At least one pixel each way, so that a window of no size still has a bitmap to draw on.
  const LONG width = std::max<LONG>(1, top->rect.right - top->rect.left);
  const LONG height = std::max<LONG>(1, top->rect.bottom - top->rect.top);
  if (top->surface) {
    BITMAP info{};
    if (GetObjectW(top->surface, sizeof info, &info) && info.bmWidth == width && info.bmHeight == height) {
      return top->surface;
    }
    // The old pixels are not copied over, so after a change of size the contents have to be
    // painted again.
    DeleteObject(top->surface);
    top->surface = nullptr;
  }
  // The screen DC gives the bitmap its colour format; a fresh memory DC would give a monochrome
  // one.
  const HDC screen = GetDC(nullptr);
  top->surface = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  return top->surface;
}

// A memory DC on the top-level surface whose origin is the window's
// (client: the client area's), clipped to that area.
HDC WindowDc(HWND window, bool client) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w) return nullptr;
  Window* top = TopLevelWindow(w);
  const HBITMAP surface = top ? SurfaceOf(top) : nullptr;
  if (!surface) return nullptr;
  const HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  platform::ShareSurface(dc, surface);
  const RECT topRect = ScreenRectOf(*top);
  const RECT rect = ScreenRectOf(*w);
  RECT area{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  // With the top-level window at (100,100) and this one at (130,150) the origin is (30,50); a
  // client area at (2,20) moves it to (32,70).
  POINT origin{rect.left - topRect.left, rect.top - topRect.top};
  if (client) {
    const RECT c = ClientInWindow(*w);
    origin.x += c.left;
    origin.y += c.top;
    area = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  }
  // The origin has to be set before the clipping, because the clip calls take logical coordinates,
  // which are then relative to the window.
  SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  // WS_CLIPCHILDREN: the window draws around its visible children, which
  // may be drawing on the same surface at the same time.
  if (w->style & WS_CLIPCHILDREN) {
    // The screen point at the DC's origin.
    const POINT inner{topRect.left + origin.x, topRect.top + origin.y};
    for (HWND child : w->children) {
      const Window* c = FindWindowObject(child);
      if (!c || !(c->style & WS_VISIBLE)) continue;
      const RECT place = ScreenRectOf(*c);
      ExcludeClipRect(dc, place.left - inner.x, place.top - inner.y, place.right - inner.x, place.bottom - inner.y);
    }
  }
  return dc;
}

// Parents come before their children, and siblings go from last to first, so the first child in
// the list is drawn last. The starting window is taken without a look at its own visibility.
void CollectVisibleTree(HWND window, std::vector<HWND>* out) {
  Window* w = FindWindowObject(window);
  if (!w) return;
  out->push_back(window);
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    Window* c = FindWindowObject(*it);
    if (c && (c->style & WS_VISIBLE)) CollectVisibleTree(*it, out);
  }
}

}  // namespace

void WakeForPaint(const Window& w) {
  if (std::shared_ptr<ThreadQueue> queue = w.queue.lock()) queue->Input().Post(QS_PAINT);
}

// Doesn't clear the update: the same window can be found again until BeginPaint or ValidateRect
// does. A filter admits that window and its descendants.
HWND FindWindowToPaint(DWORD threadId, HWND filter) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  for (const auto& [handle, w] : WindowState().windows) {
    if (w->threadId != threadId || !w->updatePending || w->destroying) continue;
    if (filter && handle != filter && !IsChild(filter, handle)) continue;
    if (IsWindowVisible(handle)) return handle;
  }
  return nullptr;
}

// Paints and writes the whole top-level window, even when `window` is one of its children.
BOOL WriteWindowPng(HWND window, const char* hostPath) {
  std::vector<HWND> tree;
  HBITMAP surface = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(window);
    if (!w) return FALSE;
    Window* top = TopLevelWindow(w);
    surface = SurfaceOf(top);
    CollectVisibleTree(top->handle, &tree);
    for (HWND h : tree) Invalidate(FindWindowObject(h), nullptr, true, false);
  }
  if (!surface) return FALSE;
  for (HWND h : tree) {
    // A wParam of 1 stands for the whole frame. The frame is drawn before the client area, and a
    // parent before its children.
    SendMessageW(h, WM_NCPAINT, 1, 0);
    SendMessageW(h, WM_PAINT, 0, 0);
  }
  return WriteBitmapPng(surface, hostPath);
}

}  // namespace platform

using namespace platform;

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w) return FALSE;
  // Without a rectangle the descendants are marked too; with one, just this window.
  Invalidate(w, rect, erase != FALSE, rect == nullptr);
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w) return FALSE;
  // With the update kept as one rectangle, it goes when the rectangle
  // validated covers it.
  if (!rect || (rect->left <= w->update.left && rect->top <= w->update.top && rect->right >= w->update.right &&
                rect->bottom >= w->update.bottom)) {
    // For an update of {10,10,20,20}, validating {0,0,20,20} clears it, while {0,0,15,20} leaves
    // all of it pending.
    w->updatePending = false;
    w->eraseBackground = false;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w) return FALSE;
  if (rect) *rect = w->updatePending ? w->update : RECT{};
  return w->updatePending;
}

// 0 is the error result, distinct from NULLREGION, for which the region is emptied so that it
// doesn't keep its earlier shape.
int GetUpdateRgn(HWND window, HRGN region, BOOL erase) {
  if (!region || !IsWindow(window)) return 0;
  RECT update{};
  if (!GetUpdateRect(window, &update, erase)) {
    SetRectRgn(region, 0, 0, 0, 0);
    return NULLREGION;
  }
  SetRectRgn(region, update.left, update.top, update.right, update.bottom);
  return SIMPLEREGION;
}

BOOL ValidateRgn(HWND window, HRGN region) {
  if (!region) return ValidateRect(window, nullptr);
  RECT box{};
  if (!GetRgnBox(region, &box)) return FALSE;
  return ValidateRect(window, &box);
}

// The handles are gathered first and each is looked up again before its WM_PAINT, since an earlier
// window's procedure may have destroyed or validated it.
BOOL UpdateWindow(HWND window) {
  std::vector<HWND> tree;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    if (!FindWindowObject(window)) return FALSE;
    CollectVisibleTree(window, &tree);
  }
  for (HWND h : tree) {
    bool pending = false;
    {
      std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
      Window* w = FindWindowObject(h);
      pending = w && w->updatePending;
    }
    if (pending && IsWindowVisible(h)) SendMessageW(h, WM_PAINT, 0, 0);
  }
  return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN, UINT flags) {
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(window);
    if (!w) return FALSE;
    if (flags & RDW_INVALIDATE) Invalidate(w, rect, (flags & RDW_ERASE) != 0, (flags & RDW_ALLCHILDREN) != 0);
  }
  if (flags & RDW_VALIDATE) ValidateRect(window, rect);
  if (flags & RDW_FRAME) SendMessageW(window, WM_NCPAINT, 1, 0);
  // Comes last, so that it paints what the steps above have left pending.
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(window);
  return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  if (!paint) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  *paint = PAINTSTRUCT{};
  bool erase = false;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(window);
    if (!w) return nullptr;
    paint->rcPaint = w->updatePending ? w->update : RECT{};
    erase = w->eraseBackground;
    // Cleared before the program draws, so an invalidation made while painting counts as a new
    // update and isn't lost.
    w->updatePending = false;
    w->eraseBackground = false;
  }
  paint->hdc = WindowDc(window, true);
  if (!paint->hdc) return nullptr;
  // fErase tells the program to erase the background itself: it is set when an erase was due and
  // the window procedure answered WM_ERASEBKGND with 0.
  paint->fErase = erase && !SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0);
  return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (!paint || !paint->hdc) return FALSE;
  // The drawing went to the shared surface; this puts the painted part on the desktop, in client
  // coordinates.
  DisplayPresent(window, paint->rcPaint, true);
  return DeleteDC(paint->hdc);
}

HDC GetWindowDC(HWND window) { return WindowDc(window, false); }

namespace platform {

HDC ClientDcOfWindow(HWND window) { return WindowDc(window, true); }

namespace {

// What a window drew through GetDC is on the desktop once released.
void PresentClientArea(HWND window) {
  RECT client{};
  if (GetClientRect(window, &client)) DisplayPresent(window, client, true);
}

// GDI's GetDC finds the DCs of windows here from the start.
[[maybe_unused]] const bool windowDcsServed =
    (SetWindowDcSource(&ClientDcOfWindow), SetWindowDcRelease(&PresentClientArea), true);

}  // namespace

}  // namespace platform
// Presents the whole window, frame included, in window coordinates. If the window is gone there is
// nothing to present, but the DC is still deleted.
int ReleaseWindowDC(HWND window, HDC hdc) {
  if (!hdc) return 0;
  RECT rect{};
  if (GetWindowRect(window, &rect)) {
    DisplayPresent(window, RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top}, false);
  }
  return DeleteDC(hdc) ? 1 : 0;
}
