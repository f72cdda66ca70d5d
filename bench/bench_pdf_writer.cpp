// The PDF writer against zlib: a 1,000-page document of vector content
// (filled rectangles, lines of several widths and colours, ellipses, clips)
// written through CPdfFile, and the same content-stream bytes deflated with
// zlib at its defaults (default level, 32 KB window), one stream per page,
// in the same run. The goals: the whole
// writing in at most the time of zlib's deflate alone (the writer deflates
// with libdeflate), a file no larger than the same file with zlib's
// streams, and heap that grows with the page count by no more than the
// writer's tables.
//
// Fairness: the zlib side does the least zlib needs for separate streams
// (one deflate state, reset for every stream, output to memory). Both sides
// run with the allocator's default settings. glibc raises its trim and mmap
// thresholds for good once a large block (over 128 KB) that it mapped is
// freed, after which freeing never hands memory back to the system; the
// benchmark therefore keeps every large buffer of its own for the whole
// run, so that neither side runs in a state the other did not have. A
// first run of each side is not timed; then rounds alternate which side
// goes first, every round gives its own ratio, and the median is the
// figure.
//
// Memory: the writer writes 1,000 and 2,000 pages; the heap in use at the
// end of each (mallinfo2) and the growth of the resident set during each
// (the peak is reset through /proc/self/clear_refs where the kernel allows
// it) are compared.
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchMachine.h"
#include "bench/BenchSummary.h"
#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/CPdfOptions.h"
#include "testing/ShapesPage.h"

namespace {

constexpr int kPages = 1000;
constexpr int kRounds = 21;
constexpr double kGoal = 1.0;
// The writer keeps, per page, the offsets of three objects, the page's
// object number and its box (four doubles): 48 bytes; vectors that grow by
// doubling may hold up to twice that.
constexpr double kTableBytesPerPage = 100;
constexpr size_t kLargestStream = 1 << 20;
constexpr const char* kPath = "C:\\bench.pdf";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

long MinorFaults() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// A "VmXxx:" value of /proc/self/status in KB, or -1.
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length);
  }
  return -1;
}

// Resets VmHWM to the current resident set; false where not allowed.
bool ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

struct WriterRun {
  double seconds = 0;
  long faults = 0;
  size_t heapAtEnd = 0;  // before Finish, with the tables of every page held
  bool ok = false;
};

WriterRun WriteDocument(int pages) {
  WriterRun run;
  CPdfFile pdf;
  const RECT paper{0, 0, 5100, 6600};
  const long faults = MinorFaults();
  const Clock::time_point start = Clock::now();
  run.ok = pdf.Open(kPath, CPdfOptions());
  for (int page = 0; run.ok && page < pages; ++page) {
    run.ok = pdf.StartPage(paper, paper, 600);
    fixtures::DrawShapesPage(pdf, page);
    run.ok = run.ok && pdf.EndPage();
  }
  run.heapAtEnd = mallinfo2().uordblks;
  run.ok = run.ok && pdf.Finish(nullptr, nullptr);
  run.seconds = Seconds(start);
  run.faults = MinorFaults() - faults;
  return run;
}

// The zlib side's input and its buffers, all kept for the whole run.
struct ZlibSide {
  std::string file;
  std::vector<unsigned char> scratch = std::vector<unsigned char>(kLargestStream);
  std::vector<std::string> streams;
  std::vector<size_t> written;   // the writer's deflated length of each stream
  std::vector<size_t> deflated;  // zlib's
  std::vector<unsigned char> output = std::vector<unsigned char>(kLargestStream);
  size_t contentBytes = 0;
};

bool ReadWholeFile(const std::string& path, std::string* out) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  std::FILE* in = error ? nullptr : std::fopen(path.c_str(), "rb");
  if (!in) return false;
  out->resize(size);
  const bool read = std::fread(out->data(), 1, size, in) == size;
  std::fclose(in);
  return read;
}

// The content streams of the written file, inflated (not timed).
void ContentStreams(ZlibSide& side) {
  size_t at = 0;
  const std::string& file = side.file;
  while ((at = file.find("/Filter /FlateDecode\n/Length ", at)) != std::string::npos) {
    const size_t data = file.find("stream\r\n", at) + 8;
    const size_t end = file.find("endstream", data);
    uLongf size = side.scratch.size();
    if (uncompress(side.scratch.data(), &size, reinterpret_cast<const Bytef*>(&file[data]), end - data) == Z_OK) {
      side.streams.emplace_back(reinterpret_cast<const char*>(side.scratch.data()), size);
      // The line end before "endstream" is not part of the data.
      side.written.push_back(end - data - 1);
      side.contentBytes += size;
    }
    at = end;
  }
}

struct ZlibRun {
  double seconds = 0;
  long faults = 0;
  size_t deflated = 0;
};

ZlibRun DeflateAll(ZlibSide& side) {
  ZlibRun run;
  const long faults = MinorFaults();
  const Clock::time_point start = Clock::now();
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  for (size_t n = 0; n < side.streams.size(); ++n) {
    const std::string& s = side.streams[n];
    deflateReset(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
    z.avail_in = static_cast<uInt>(s.size());
    z.next_out = side.output.data();
    z.avail_out = static_cast<uInt>(side.output.size());
    deflate(&z, Z_FINISH);
    run.deflated += z.total_out;
    side.deflated[n] = z.total_out;
  }
  deflateEnd(&z);
  run.seconds = Seconds(start);
  run.faults = MinorFaults() - faults;
  return run;
}

// The size the file would have with zlib's streams: each stream's data
// and the digits of its length differ.
size_t SizeWithZlibStreams(const ZlibSide& side) {
  long long size = static_cast<long long>(side.file.size());
  for (size_t n = 0; n < side.streams.size(); ++n) {
    size += static_cast<long long>(side.deflated[n]) - static_cast<long long>(side.written[n]);
    size += static_cast<long long>(std::to_string(side.deflated[n]).size()) -
            static_cast<long long>(std::to_string(side.written[n]).size());
  }
  return static_cast<size_t>(size);
}

struct MemoryRun {
  size_t heapAtEnd = 0;
  long rssGrowthKb = -1;  // -1: the peak could not be reset
  bool ok = false;
};

MemoryRun MeasureMemory(int pages) {
  MemoryRun memory;
  const bool reset = ResetPeakRss();
  const long before = StatusKb("VmRSS:");
  const WriterRun run = WriteDocument(pages);
  if (reset && before >= 0) memory.rssGrowthKb = StatusKb("VmHWM:") - before;
  memory.heapAtEnd = run.heapAtEnd;
  memory.ok = run.ok;
  return memory;
}

}  // namespace

int main() {
  const bench::BenchMachine machine("pdf");
  if (!machine.Ok()) return 1;
  const std::string& root = machine.Root();

  // The first run writes the file the zlib side takes its streams from.
  ZlibSide side;
  if (!WriteDocument(kPages).ok || !ReadWholeFile(root + "/c/bench.pdf", &side.file)) {
    std::printf("writing the document failed\n");
    return 1;
  }
  ContentStreams(side);
  side.deflated.resize(side.streams.size());
  DeflateAll(side);
  std::vector<double> ratios;
  WriterRun writer;
  ZlibRun zlib;
  for (int round = 0; round < kRounds; ++round) {
    if (round % 2) zlib = DeflateAll(side);
    writer = WriteDocument(kPages);
    if (round % 2 == 0) zlib = DeflateAll(side);
    if (!writer.ok) {
      std::printf("writing the document failed\n");
      return 1;
    }
    ratios.push_back(writer.seconds / zlib.seconds);
    std::printf("round %d: writer %.3f s (%ld page faults), zlib %.3f s (%ld page faults), ratio %.2f\n", round + 1,
                writer.seconds, writer.faults, zlib.seconds, zlib.faults, ratios.back());
  }
  const double ratio = bench::Median(ratios);
  const MemoryRun single = MeasureMemory(kPages);
  const MemoryRun twice = MeasureMemory(2 * kPages);
  if (!single.ok || !twice.ok) {
    std::printf("writing the document failed\n");
    return 1;
  }
  const double growth =
      (static_cast<double>(twice.heapAtEnd) - static_cast<double>(single.heapAtEnd)) / static_cast<double>(kPages);

  size_t written = 0;
  for (size_t length : side.written) written += length;
  const size_t withZlib = SizeWithZlibStreams(side);
  std::printf(
      "pages %d, content streams %zu, content %zu bytes, deflated %zu bytes (zlib %zu), file %zu bytes (%zu "
      "with zlib's streams)\n",
      kPages, side.streams.size(), side.contentBytes, written, zlib.deflated, side.file.size(), withZlib);
  std::printf("median of %d rounds: %.2f\n", kRounds, ratio);
  std::printf("heap in use before the finish: %zu bytes at %d pages, %zu at %d: %.1f bytes a page (limit %.0f)\n",
              single.heapAtEnd, kPages, twice.heapAtEnd, 2 * kPages, growth, kTableBytesPerPage);
  if (single.rssGrowthKb >= 0) {
    std::printf("resident set growth while writing: %ld KB at %d pages, %ld KB at %d pages\n", single.rssGrowthKb,
                kPages, twice.rssGrowthKb, 2 * kPages);
  } else {
    std::printf("resident set growth while writing: not measured (the peak cannot be reset here)\n");
  }
  const bool fast = ratio <= kGoal;
  const bool small = side.file.size() <= withZlib;
  const bool lean = growth <= kTableBytesPerPage;
  char file[96];
  std::snprintf(file, sizeof file, ", file %.3fx the one with zlib's streams, heap %.0f bytes a page",
                static_cast<double>(side.file.size()) / static_cast<double>(withZlib), growth);
  return bench::Summary("bench_pdf_writer", bench::Times(ratio) + " zlib's deflate alone" + file,
                        "at most " + bench::Times(kGoal) + ", file at most 1.000x, heap at most 100 bytes a page",
                        fast && small && lean && side.streams.size() == kPages);
}
