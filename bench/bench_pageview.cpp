// The page view against the reader library alone: a generated 100-page job
// shown in the page view at 100 %, from the document given to the view to
// its first page on the window, then scrolled page by page (Page Down) from
// the top of the first sheet to the bottom of the last, every position
// drawn by the redraw thread into the window; against the reader library
// drawing the same pages at the same positions directly onto a memory DC of
// the window's client size, the background, the white sheet and its frame
// filled as the view fills them. The goal is at most 1.2 times the direct
// drawing, and a window that stays responsive: while the view's rounds run,
// a second thread posts a message to the window every 2 ms, and none of
// them may wait longer than 50 ms for the window's thread to handle it.
//
// A first round, untimed, compares the window's pixels at every position
// with the direct drawing's (they must be equal); then rounds alternate
// which side goes first, each gives its ratio, and the median is the
// figure. The view's parent has WS_CLIPCHILDREN, as a page that holds the
// view must, so that its own painting leaves the view's pixels alone.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchMachine.h"
#include "bench/BenchSummary.h"
#include "bench/ReadEveryRecord.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/kernel/waits.h"
#include "platform/user/messages.h"
#include "platform/user/painting.h"
#include "platform/user/scroll_bars.h"
#include "platform/user/system_parameters.h"
#include "platform/user/window.h"
#include "support/gdi/OwnedGdi.h"
#include "support/startup/ProductStartup.h"
#include "support/system/SystemInfo.h"
#include "testing/ProductModules.h"
#include "testing/SpoolJobs.h"
#include "viewer/CPageView.h"
#include "viewer/CSpoolFileList.h"
#include "viewer/ReaderTable.h"

namespace {

constexpr int kPages = 100;
constexpr int kRounds = 5;
constexpr double kGoal = 1.2;
constexpr double kMostWaitMs = 50;
constexpr const char* kPath = "C:\\bench-pageview.spl";
// The frame's size: wider than a letter page at 100 % (816 pixels), so that
// the sheet is centred across, and shorter, so that it scrolls down.
constexpr int kFrameWidth = 900, kFrameHeight = 800;
constexpr UINT kProbe = WM_APP + 1;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The view, counting its completed passes.
class CountingView : public CPageView {
 public:
  int passes = 0;

 protected:
  void OnAfterPaint() override { ++passes; }
};

// What the probe thread posts and the frame's procedure measures.
struct Probes {
  std::vector<Clock::time_point> posted = std::vector<Clock::time_point>(1 << 20);
  std::atomic<unsigned> count{0};
  std::atomic<bool> running{false};
  double longestMs = 0;
} probes;

LRESULT FrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kProbe) {
    const double waited =
        std::chrono::duration<double, std::milli>(Clock::now() - probes.posted[static_cast<size_t>(wParam)]).count();
    probes.longestMs = std::max(probes.longestMs, waited);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Posts a probe every 2 ms while `probes.running`.
void PostProbes(HWND frame) {
  while (probes.running.load()) {
    const unsigned index = probes.count.load();
    if (index >= probes.posted.size()) break;
    probes.posted[index] = Clock::now();
    probes.count.store(index + 1);
    PostMessageA(frame, kProbe, index, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Handles the thread's messages until the view's pass is done and nothing
// is left to paint, waking on each message. False after 30 s.
bool PumpUntilDrawn(CountingView& view, HWND frame) {
  const Clock::time_point start = Clock::now();
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    RECT update{};
    if (!view.IsRedrawing() && !GetUpdateRect(view.GetSafeHwnd(), &update, FALSE) &&
        !GetUpdateRect(frame, &update, FALSE)) {
      return true;
    }
    if (Seconds(start) > 30) return false;
    (void)MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
}

// A 32-bit top-down bitmap selected into a memory DC.
struct Picture {
  Picture(int w, int h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* data = nullptr;
    bitmap.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &data, nullptr, 0));
    dc.reset(CreateCompatibleDC(nullptr));
    selected = SelectedObject(dc.get(), bitmap.get());
    bits = static_cast<const uint32_t*>(data);
  }
  // The first differing pixel's index, -1 when equal.
  long FirstDifference(const Picture& other) const {
    for (long i = 0; i < static_cast<long>(width) * height; ++i) {
      if ((bits[i] & 0xFFFFFF) != (other.bits[i] & 0xFFFFFF)) return i;
    }
    return -1;
  }
  int width, height;
  OwnedBitmap bitmap;
  OwnedDC dc;
  SelectedObject selected;
  const uint32_t* bits = nullptr;
};

// Where the view showed a page: the sheet and the view's pixel offsets.
struct Position {
  int sheet;
  POINT offset;
};

// The view's side: the document given to the view, its first page drawn,
// then Page Down to the end, every position drawn. `positions` receives
// every position; `check` (null: none) receives the window's pixels at
// each of them and compares them with the direct drawing of `direct`.
struct ViewRun {
  double firstPage = 0, whole = 0;
  bool ok = false;
};

void Move(RECT* rect, POINT by) {
  rect->left += by.x;
  rect->right += by.x;
  rect->top += by.y;
  rect->bottom += by.y;
}

}  // namespace

// The direct side: one page drawn where the view showed it, on a sheet of
// the page's own paper (its size in the file at the file's resolution).
static bool DrawDirect(CSpoolFileList& document, const Position& at, const RECT& client, HDC dc) {
  HVQFILE handle = document.GetFirstHandle();
  short id = 0;
  int size[2] = {};
  vq::VqGetPaperSize(handle, at.sheet, &id, size);
  const int resolution = document.GetFile(0)->GetResolution();
  if (resolution <= 0) return false;
  const ViewPaper paper{static_cast<WORD>(id), MulDiv(size[0], 25400, resolution), MulDiv(size[1], 25400, resolution),
                        static_cast<WORD>(size[0] <= size[1] ? 1 : 2)};
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  SheetGeometry geometry = ComputeSheetGeometry(paper, kZoom100, client, true, 96, 96);
  Move(&geometry.sheet, at.offset);
  Move(&geometry.pageArea, at.offset);
  FillRect(dc, &geometry.sheet, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FrameRect(dc, &geometry.sheet, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  return vq::VqDrawPage(document.GetFirstHandle(), static_cast<UINT>(at.sheet), dc, &geometry.pageArea, 1, 0,
                        nullptr) != 0;
}

static ViewRun RunView(CountingView& view, CSpoolFileList& document, HWND frame, std::vector<Position>* positions,
                       Picture* window, Picture* direct) {
  ViewRun run;
  HWND hwnd = view.GetSafeHwnd();
  const auto checkAt = [&](const Position& at) {
    if (!window) return true;
    RECT client{};
    GetClientRect(hwnd, &client);
    HDC dc = GetDC(hwnd);
    BitBlt(window->dc.get(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, dc);
    if (!DrawDirect(document, at, client, direct->dc.get())) return false;
    const long at_pixel = window->FirstDifference(*direct);
    if (at_pixel < 0) return true;
    std::fprintf(stderr,
                 "bench_pageview: sheet %d at offset %ld: the window differs from the direct drawing at (%ld, %ld): "
                 "%06x, not %06x\n",
                 at.sheet, static_cast<long>(at.offset.y), at_pixel % window->width, at_pixel / window->width,
                 window->bits[at_pixel] & 0xFFFFFF, direct->bits[at_pixel] & 0xFFFFFF);
    return false;
  };
  positions->clear();
  view.SetDocument(nullptr);
  if (!PumpUntilDrawn(view, frame)) return run;
  const Clock::time_point start = Clock::now();
  view.SetDocument(&document);
  view.ScrollToSheet(0);
  if (!PumpUntilDrawn(view, frame)) return run;
  run.firstPage = Seconds(start);
  positions->push_back(Position{view.GetCurrentSheet(), view.GetOffset()});
  if (!checkAt(positions->back())) return run;
  int low = 0, high = 0;
  GetScrollRange(hwnd, SB_VERT, &low, &high);
  while (GetScrollPos(hwnd, SB_VERT) < high) {
    SendMessageA(hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    if (!PumpUntilDrawn(view, frame)) return run;
    positions->push_back(Position{view.GetCurrentSheet(), view.GetOffset()});
    if (!checkAt(positions->back())) return run;
  }
  run.whole = Seconds(start);
  run.ok = view.GetCurrentSheet() == kPages - 1;
  return run;
}

int main() {
  bench::BenchMachine machine("pageview");
  if (!machine.Ok()) return 1;
  if (!InitProductInfo(GetModuleHandle(nullptr)) || !vqxtest::InstallProductModules(vqxtest::ProgramFolder())) {
    std::fprintf(stderr, "bench_pageview: the product could not be installed\n");
    return 1;
  }
  const fixtures::Bytes job = fixtures::TextPagesJob(kPages);
  if (!bench::WriteJobFile(kPath, job.data(), job.size())) {
    std::fprintf(stderr, "bench_pageview: the job cannot be written\n");
    return 1;
  }
  CSpoolFileList document;
  if (document.OpenFile(kPath, 1, 0, nullptr) != 1 || !GetReaderTable()) {
    std::fprintf(stderr, "bench_pageview: the job cannot be opened through the reader library\n");
    return 1;
  }

  WNDCLASSA cls{};
  cls.lpfnWndProc = FrameProcedure;
  cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  cls.lpszClassName = "BenchPageViewFrame";
  RegisterClassA(&cls);
  HWND frame = CreateWindowExA(0, cls.lpszClassName, "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kFrameWidth,
                               kFrameHeight, nullptr, nullptr, nullptr, nullptr);
  CountingView view;
  const RECT place{0, 0, kFrameWidth, kFrameHeight};
  if (!frame || !view.Create(frame, place, 1, &place, 1)) {
    std::fprintf(stderr, "bench_pageview: the windows cannot be made\n");
    return 1;
  }
  view.SetDocument(&document);
  view.SetZoom(0, kZoom100);
  RECT client{};
  GetClientRect(view.GetSafeHwnd(), &client);
  Picture window(client.right, client.bottom), direct(client.right, client.bottom);

  // The checked round, untimed.
  std::vector<Position> positions;
  const ViewRun checked = RunView(view, document, frame, &positions, &window, &direct);
  if (!checked.ok) {
    std::fprintf(stderr, "bench_pageview: the view did not show every page as the reader draws it\n");
    return 1;
  }
  std::printf("%d pages, %zu positions in a %ld x %ld window at 100 %%, each equal to the direct drawing\n", kPages,
              positions.size(), static_cast<long>(client.right), static_cast<long>(client.bottom));

  double directFirst = 0, directWhole = 0;
  bool directOk = true;
  const auto directSide = [&] {
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < positions.size(); ++i) {
      directOk = DrawDirect(document, positions[i], client, direct.dc.get()) && directOk;
      if (i == 0) directFirst = Seconds(start);
    }
    directWhole = Seconds(start);
  };
  ViewRun timed;
  std::vector<Position> again;
  const auto viewSide = [&] {
    probes.running = true;
    std::thread prober(PostProbes, frame);
    timed = RunView(view, document, frame, &again, nullptr, nullptr);
    probes.running = false;
    prober.join();
    // The probes still queued are handled, and measured, too.
    (void)PumpUntilDrawn(view, frame);
  };
  std::vector<double> ratios;
  for (int round = 0; round < kRounds; ++round) {
    bench::Alternate(round, viewSide, directSide);
    if (!timed.ok || !directOk || again.size() != positions.size()) {
      std::fprintf(stderr, "bench_pageview: round %d did not draw every position\n", round + 1);
      return 1;
    }
    ratios.push_back(timed.whole / directWhole);
    std::printf("round %d: view %.3f s (first page %.1f ms), direct %.3f s (first page %.1f ms): %s\n", round + 1,
                timed.whole, timed.firstPage * 1000, directWhole, directFirst * 1000,
                bench::Times(timed.whole / directWhole).c_str());
  }
  const double ratio = bench::Median(ratios);
  std::printf("longest wait of a posted message while the view drew: %.1f ms (%u probes; at most %.0f ms)\n",
              probes.longestMs, probes.count.load(), kMostWaitMs);
  char figure[96];
  std::snprintf(figure, sizeof figure, "%s the direct drawing, longest message wait %.1f ms",
                bench::Times(ratio).c_str(), probes.longestMs);
  char goal[64];
  std::snprintf(goal, sizeof goal, "at most %.1fx, %.0f ms", kGoal, kMostWaitMs);
  return bench::Summary("bench_pageview", figure, goal, ratio <= kGoal && probes.longestMs <= kMostWaitMs);
}
