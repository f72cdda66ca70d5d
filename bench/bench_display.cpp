// A window's road to the desktop against SDL alone, in the same run. Ours:
// InvalidateRect of a whole 1000 x 800 window and UpdateWindow (its WM_PAINT
// fills the client area with a brush through GDI), the painted part handed
// to the display's thread and shown there, until DisplayWindowId answers
// (the display has shown it). The peer: a 1000 x 800 SDL surface filled
// with the same colour (SDL_FillRect), blitted to a desktop window of SDL's
// own and shown (SDL_UpdateWindowSurface). Both on SDL's offscreen video
// driver unless SDL_VIDEODRIVER names another. The colours alternate so
// that every frame differs; the pixels both desktop windows show are
// compared after the rounds. A first frame of each is not timed, then
// rounds alternate which side goes first; the figure is the median of the
// rounds' ratios; goal at most 1.5x.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchMachine.h"
#include "bench/BenchSummary.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/user/display.h"
#include "platform/user/message_queue.h"
#include "platform/user/painting.h"
#include "platform/user/window.h"

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr int kFrames = 100;
constexpr int kRounds = 7;
constexpr double kGoal = 1.5;
constexpr COLORREF kColours[2] = {RGB(30, 90, 200), RGB(240, 200, 20)};

using Clock = std::chrono::steady_clock;

COLORREF paintColour = kColours[0];

LRESULT CALLBACK Painting(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    const HBRUSH brush = CreateSolidBrush(paintColour);
    FillRect(dc, &paint.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void OurFrame(HWND window, int frame) {
  paintColour = kColours[frame % 2];
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  platform::DisplayWindowId(window);
}

void SdlFrame(SDL_Window* window, SDL_Surface* surface, int frame) {
  const COLORREF c = kColours[frame % 2];
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, GetRValue(c), GetGValue(c), GetBValue(c)));
  SDL_BlitSurface(surface, nullptr, SDL_GetWindowSurface(window), nullptr);
  SDL_UpdateWindowSurface(window);
}

template <typename Frame>
double MillisecondsEach(const Frame& frame) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kFrames; ++i) frame(i);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kFrames;
}

// Whether every pixel of both is `colour`.
bool AllOf(const std::vector<DWORD>& pixels, COLORREF colour) {
  const DWORD want = (DWORD{GetRValue(colour)} << 16) | (DWORD{GetGValue(colour)} << 8) | GetBValue(colour);
  for (DWORD p : pixels) {
    if ((p & 0xFFFFFF) != want) return false;
  }
  return !pixels.empty();
}

}  // namespace

int main() {
  bench::BenchMachine machine("display");
  setenv("VQX_DISPLAY", "sdl", 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (!platform::DisplayActive()) {
    std::fprintf(stderr, "bench_display: no display to show windows on\n");
    return 1;
  }
  WNDCLASSW cls{};
  cls.lpfnWndProc = Painting;
  cls.lpszClassName = u"bench";
  RegisterClassW(&cls);
  const HWND ours =
      CreateWindowExW(0, u"bench", u"ours", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(ours, SW_SHOW);
  SDL_Window* peer = SDL_CreateWindow("peer", 0, 0, kWidth, kHeight, 0);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
  if (!ours || !peer || !surface) {
    std::fprintf(stderr, "bench_display: cannot make the windows (%s)\n", SDL_GetError());
    return 1;
  }
  OurFrame(ours, 0);
  SdlFrame(peer, surface, 0);

  std::vector<double> ratios;
  for (int round = 0; round < kRounds; ++round) {
    double our = 0;
    double sdl = 0;
    bench::Alternate(
        round, [&] { our = MillisecondsEach([&](int i) { OurFrame(ours, i); }); },
        [&] { sdl = MillisecondsEach([&](int i) { SdlFrame(peer, surface, i); }); });
    std::printf("round %d: window %.3f ms, SDL alone %.3f ms a frame\n", round, our, sdl);
    ratios.push_back(our / sdl);
  }

  // Both show the last frame's colour, every pixel.
  const COLORREF last = kColours[(kFrames - 1) % 2];
  std::vector<DWORD> shown;
  int width = 0;
  int height = 0;
  if (!platform::DisplayReadBack(ours, &shown, &width, &height) || width != kWidth || height != kHeight ||
      !AllOf(shown, last)) {
    std::fprintf(stderr, "bench_display: the window's desktop pixels are wrong\n");
    return 1;
  }
  SDL_Surface* target = SDL_GetWindowSurface(peer);
  std::vector<DWORD> peerPixels(static_cast<size_t>(kWidth) * kHeight);
  if (!target ||
      SDL_ConvertPixels(kWidth, kHeight, target->format->format, target->pixels, target->pitch, SDL_PIXELFORMAT_RGB888,
                        peerPixels.data(), kWidth * 4) != 0 ||
      !AllOf(peerPixels, last)) {
    std::fprintf(stderr, "bench_display: SDL's desktop pixels are wrong\n");
    return 1;
  }
  SDL_FreeSurface(surface);
  SDL_DestroyWindow(peer);
  DestroyWindow(ours);

  const double ratio = bench::Median(ratios);
  std::printf("from an invalidated 1000 x 800 window to the desktop: %s the time of SDL alone\n",
              bench::Times(ratio).c_str());
  return bench::Summary("bench_display", bench::Times(ratio), "at most " + bench::Times(kGoal), ratio <= kGoal);
}
