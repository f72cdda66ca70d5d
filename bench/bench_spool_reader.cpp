// The spool-file reader against its limit: a generated 1,000-page job (24
// text runs, a path, a fill, draw states and a 24-bit image per page, with the
// records above 253 bytes deflated as the driver writes them) opened with
// CVqFile and every record read whole, from the version record to the end
// of the trailer; against only reading the file into memory and inflating
// its compressed bodies with zlib. The goal is at most the limit's time
// (the reader inflates with libdeflate).
//
// Fairness: the limit does the least there is to do with zlib: one read of
// the whole file through the same platform layer, a walk of the record
// headers in memory, and one inflate state reset for every compressed body,
// into one buffer. The reader opens the file (version, trailer, TOC) and
// reads each record as the player does. A first round of each side is not
// timed; then rounds alternate which side goes first, each round gives its
// own ratio, and the median is the figure.
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchMachine.h"
#include "bench/BenchSummary.h"
#include "bench/ReadEveryRecord.h"
#include "platform/kernel/files.h"
#include "support/base/ByteOrder.h"
#include "testing/SpoolBuilder.h"
#include "testing/SpoolJobs.h"

namespace {

constexpr int kPages = 1000;
constexpr int kRounds = 21;
constexpr double kGoal = 1.0;
constexpr const char* kPath = "C:\\bench.spl";

using Clock = std::chrono::steady_clock;
using fixtures::Bytes;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

using Totals = bench::RecordTotals;

// The limit: the file in one read, the headers walked in memory (format 12:
// codec byte and both lengths after size code 255), compressed bodies
// inflated with one reset inflate state.
Totals ReadAndInflate(z_stream* z, std::vector<uint8_t>& file, std::vector<uint8_t>& out) {
  Totals totals;
  HANDLE handle = CreateFileA(kPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD got = 0;
  const BOOL read = ReadFile(handle, file.data(), static_cast<DWORD>(file.size()), &got, nullptr);
  CloseHandle(handle);
  if (!read || got != file.size()) return totals;
  size_t at = 4;
  while (at + 2 <= got) {
    const uint8_t sizeCode = file[at + 1];
    size_t head = 2;
    uint32_t length = sizeCode;
    uint8_t codec = 0;
    uint32_t inflated = 0;
    if (sizeCode == 254) {
      length = LoadLittleEndian16(&file[at + 2]);
      head = 4;
    } else if (sizeCode == 255) {
      codec = file[at + 2];
      length = LoadLittleEndian32(&file[at + 3]);
      head = 7;
      if (codec) {
        inflated = LoadLittleEndian32(&file[at + 7]);
        head = 11;
      }
    }
    ++totals.records;
    if (codec) {
      inflateReset(z);
      z->next_in = &file[at + head];
      z->avail_in = length;
      z->next_out = out.data();
      z->avail_out = static_cast<uInt>(std::min<size_t>(inflated, out.size()));
      inflate(z, Z_FINISH);
      totals.bytes += z->total_out;
    } else {
      totals.bytes += length;
    }
    at += head + length;
  }
  return totals;
}

long MinorFaults() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

}  // namespace

int main() {
  bench::BenchMachine machine("spool");
  if (!machine.Ok()) return 1;
  const Bytes job = fixtures::TextPagesJob(kPages);
  if (!bench::WriteJobFile(kPath, job.data(), job.size())) {
    std::fprintf(stderr, "bench_spool_reader: the job cannot be written\n");
    return 1;
  }

  z_stream z{};
  inflateInit2(&z, -15);
  std::vector<uint8_t> file(job.size());
  std::vector<uint8_t> out(1 << 20);
  std::vector<double> ratios;
  double bestReader = 1e9, bestLimit = 1e9;
  long readerFaults = 0, limitFaults = 0;
  Totals reader, limit;
  double limitTime = 0, readerTime = 0;
  const auto limitSide = [&] {
    const long faults = MinorFaults();
    const Clock::time_point start = Clock::now();
    limit = ReadAndInflate(&z, file, out);
    limitTime = Seconds(start);
    limitFaults += MinorFaults() - faults;
  };
  const auto readerSide = [&] {
    const long faults = MinorFaults();
    const Clock::time_point start = Clock::now();
    reader = bench::ReadEveryRecord(kPath);
    readerTime = Seconds(start);
    readerFaults += MinorFaults() - faults;
  };
  // A first round of each side is not timed; then the rounds alternate
  // which side goes first.
  limitSide();
  readerSide();
  readerFaults = limitFaults = 0;
  for (int round = 0; round < kRounds; ++round) {
    bench::Alternate(round, limitSide, readerSide);
    ratios.push_back(readerTime / limitTime);
    bestReader = std::min(bestReader, readerTime);
    bestLimit = std::min(bestLimit, limitTime);
  }
  inflateEnd(&z);
  std::printf("page faults a round: reader %ld, limit %ld\n", readerFaults / kRounds, limitFaults / kRounds);

  std::sort(ratios.begin(), ratios.end());
  const double median = ratios[ratios.size() / 2];
  std::printf("job: %d pages, %zu bytes, %zu records, %zu body bytes after inflating\n", kPages, job.size(),
              reader.records, reader.bytes);
  if (reader.records != limit.records || reader.bytes != limit.bytes) {
    std::printf("FAIL: the two sides read different records (%zu/%zu records, %zu/%zu bytes)\n", reader.records,
                limit.records, reader.bytes, limit.bytes);
    return 1;
  }
  std::printf("limit (read + inflate with zlib): best %.2f ms; reader (open + every record): best %.2f ms\n",
              bestLimit * 1e3, bestReader * 1e3);
  std::printf("ratio per round: min %.2f, median %.2f, max %.2f; of the best times %.2f\n", ratios.front(), median,
              ratios.back(), bestReader / bestLimit);
  return bench::Summary("bench_spool_reader", bench::Times(median) + " zlib's read and inflate (median of rounds)",
                        "at most " + bench::Times(kGoal), median <= kGoal);
}
