// The PDF writer against zlib: a 1,000-page document of vector content
// (filled rectangles, lines of several widths and colours, ellipses, clips)
// written through CPdfFile, and the same content-stream bytes deflated with
// zlib at the writer's level and window (default level, 4 KB window), in
// the same run. The goal is at most 1.3 times the zlib time, and heap in
// use that grows with the page count by no more than the tables (the
// cross-reference offsets and the page list, a few dozen bytes a page).
//
// Both sides open a zlib stream per page, whose state (about 150 KB) the
// allocator takes from the top of the heap and, by default, gives back to
// the system at every free; the page faults that follow cost more than the
// writer's own work and vary from run to run. The allocator's trimming is
// therefore switched off for the whole run (both sides alike), and the
// figure with the default allocator settings is printed as well.
#include <malloc.h>
#include <sys/resource.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/CPdfFile.h"
#include "pdf/CPdfOptions.h"
#include "platform/base/machine.h"
#include "reader/CodecRegistry.h"
#include "reader/ZlibCodec.h"

namespace {

constexpr int kPages = 1000;
constexpr int kRuns = 5;
constexpr double kGoal = 1.3;
constexpr const char* kPath = "C:\\bench.pdf";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

size_t HeapInUse() { return mallinfo2().uordblks; }

void DrawPage(CPdfFile& pdf, int page) {
  for (int n = 0; n < 60; ++n) {
    const int x = 300 + (n * 71 + page * 13) % 4200, y = 300 + (n * 97 + page * 7) % 5800;
    pdf.SetBrushColor(RGB((n * 40) & 0xFF, (n * 90 + page) & 0xFF, (n * 15) & 0xFF));
    pdf.FillRectangle(RECT{x, y, x + 150 + n, y + 90 + n});
  }
  for (int n = 0; n < 60; ++n) {
    pdf.SetLineWidth(1 + n % 7);
    pdf.SetStrokeColor(RGB(n * 3, 0, 255 - n * 3));
    pdf.MoveTo(POINT{200 + n * 70, 400 + page % 50});
    pdf.LineTo(POINT{4800 - n * 50, 6200 - n * 31});
    pdf.LineTo(POINT{2500, 3300 + n * 11});
    pdf.Stroke(n % 2 == 0);
  }
  const RECT clip{500, 500, 4600, 6100};
  pdf.ClipToRects(&clip, 1, 2);
  for (int n = 0; n < 10; ++n) {
    pdf.SetBrushColor(RGB(0, n * 25, 128));
    pdf.Ellipse(RECT{600 + n * 300, 700 + n * 400, 1500 + n * 310, 1400 + n * 420});
    pdf.FillStroke(false, 2);
  }
  pdf.ResetClip();
}

struct WriterRun {
  double seconds = 0;
  size_t heapAt100 = 0, heapAtEnd = 0;
  bool ok = false;
};

WriterRun WriteDocument() {
  WriterRun run;
  CPdfFile pdf;
  const RECT paper{0, 0, 5100, 6600};
  const Clock::time_point start = Clock::now();
  run.ok = pdf.Open(kPath, CPdfOptions());
  for (int page = 0; run.ok && page < kPages; ++page) {
    run.ok = pdf.StartPage(paper, paper, 600);
    DrawPage(pdf, page);
    run.ok = run.ok && pdf.EndPage();
    if (page == 99) run.heapAt100 = HeapInUse();
  }
  run.heapAtEnd = HeapInUse();
  run.ok = run.ok && pdf.Finish(nullptr, nullptr);
  run.seconds = Seconds(start);
  return run;
}

// The content streams of the written file, inflated (not timed).
std::vector<std::string> ContentStreams(const std::string& file) {
  std::vector<std::string> streams;
  size_t at = 0;
  while ((at = file.find("/Filter /FlateDecode\n/Length ", at)) != std::string::npos) {
    const size_t data = file.find("stream\r\n", at) + 8;
    const size_t end = file.find("endstream", data);
    std::string out(1 << 20, '\0');
    uLongf size = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(&file[data]),
                   end - data) == Z_OK) {
      out.resize(size);
      streams.push_back(out);
    }
    at = end;
  }
  return streams;
}

double DeflateAll(const std::vector<std::string>& streams, size_t* total) {
  const Clock::time_point start = Clock::now();
  std::vector<unsigned char> out(1 << 20);
  *total = 0;
  for (const std::string& s : streams) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 12, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
    z.avail_in = static_cast<uInt>(s.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    *total += z.total_out;
    deflateEnd(&z);
  }
  return Seconds(start);
}

}  // namespace

struct Figures {
  WriterRun writer;
  double zlibSeconds = 0;
  std::vector<std::string> streams;
  std::string file;
};

bool Measure(const std::string& root, Figures& figures) {
  for (int run = 0; run < kRuns; ++run) {
    const WriterRun result = WriteDocument();
    if (!result.ok) return false;
    if (run == 0 || result.seconds < figures.writer.seconds) figures.writer = result;
  }
  std::FILE* in = std::fopen((root + "/c/bench.pdf").c_str(), "rb");
  if (!in) return false;
  char buffer[65536];
  size_t got;
  figures.file.clear();
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) figures.file.append(buffer, got);
  std::fclose(in);
  figures.streams = ContentStreams(figures.file);
  size_t deflated = 0;
  for (int run = 0; run < kRuns; ++run) {
    const double seconds = DeflateAll(figures.streams, &deflated);
    if (run == 0 || seconds < figures.zlibSeconds) figures.zlibSeconds = seconds;
  }
  return true;
}

int main() {
  const std::string root = std::filesystem::temp_directory_path() / "vqx-bench-pdf";
  std::filesystem::remove_all(root);
  platform::SetMachineRoot(root);
  static ZlibCodec zlibCodec;
  TheCodecRegistry.AddCodec(&zlibCodec);

  Figures defaults;
  if (!Measure(root, defaults)) {
    std::printf("writing the document failed\n");
    return 1;
  }
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  Figures figures;
  if (!Measure(root, figures)) {
    std::printf("writing the document failed\n");
    return 1;
  }
  size_t contentBytes = 0, deflated = 0;
  for (const std::string& s : figures.streams) contentBytes += s.size();
  DeflateAll(figures.streams, &deflated);
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  const WriterRun& best = figures.writer;
  const double ratio = best.seconds / figures.zlibSeconds;
  const double growth = (static_cast<double>(best.heapAtEnd) - static_cast<double>(best.heapAt100)) / (kPages - 100);
  std::printf("pages %d, content streams %zu, content %zu bytes, deflated %zu bytes, file %zu bytes\n", kPages,
              figures.streams.size(), contentBytes, deflated, figures.file.size());
  std::printf("default allocator: writer %.3f s, zlib %.3f s, ratio %.2f\n", defaults.writer.seconds,
              defaults.zlibSeconds, defaults.writer.seconds / defaults.zlibSeconds);
  std::printf("heap kept: writer %.3f s, zlib %.3f s, ratio %.2f (goal %.1f)\n", best.seconds, figures.zlibSeconds,
              ratio, kGoal);
  std::printf("heap in use: %zu bytes at page 100, %zu at page %d: %.1f bytes a page; peak RSS %ld KB\n",
              best.heapAt100, best.heapAtEnd, kPages, growth, usage.ru_maxrss);
  std::filesystem::remove_all(root);
  return ratio <= kGoal && figures.streams.size() == kPages ? 0 : 1;
}
