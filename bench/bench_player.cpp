// The page player against reading the records: the generated 1,000-page job
// of the reader's benchmark (24 text runs, a path, a fill, draw states and
// a 24-bit image per page, records above 253 bytes deflated), every page
// played (PlayRecords mode 2) into a player that overrides nothing, against
// opening the same file and reading every record whole, as the reader's
// benchmark measures it. The goal is at most 1.5 times the reading.
//
// Both sides open the file. A first round of each side is not timed; then
// rounds alternate which side goes first and the median of their ratios is
// the figure. The player's side checks that every page played.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/BenchMachine.h"
#include "bench/BenchSummary.h"
#include "bench/ReadEveryRecord.h"
#include "platform/kernel/files.h"
#include "reader/file/CVqPlayer.h"
#include "testing/SpoolJobs.h"

namespace {

constexpr int kPages = 1000;
constexpr int kRounds = 15;
constexpr double kGoal = 1.5;
constexpr const char* kPath = "C:\\bench.spl";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Open, then every page played: the number of pages that played.
int PlayPages(BOOL referenceDc) {
  CVqFile plain(FALSE, FALSE);
  CVqPlayer player(FALSE);
  CVqFile& file = referenceDc ? static_cast<CVqFile&>(player) : plain;
  if (!file.Open(kPath, 0, 0, nullptr)) return 0;
  int played = 0;
  for (int page = 0; page < file.GetNumPages(1); ++page) played += file.PlayRecords(PlayModePage, page);
  return played;
}

}  // namespace

int main() {
  bench::BenchMachine machine("player");
  if (!machine.Ok()) return 1;
  const fixtures::Bytes job = fixtures::TextPagesJob(kPages);
  if (!bench::WriteJobFile(kPath, job.data(), job.size())) {
    std::fprintf(stderr, "bench_player: the job cannot be written\n");
    return 1;
  }

  double readTime = 0, playTime = 0, bareTime = 0;
  size_t records = 0;
  int played = 0, bare = 0;
  const auto read = [&] {
    const Clock::time_point start = Clock::now();
    records = bench::ReadEveryRecord(kPath).records;
    readTime = Seconds(start);
  };
  const auto play = [&] {
    Clock::time_point start = Clock::now();
    played = PlayPages(TRUE);
    playTime = Seconds(start);
    start = Clock::now();
    bare = PlayPages(FALSE);
    bareTime = Seconds(start);
  };
  // A first round of each side is not timed; then the rounds alternate
  // which side goes first.
  read();
  play();
  std::vector<double> ratios, bareRatios;
  for (int round = 0; round < kRounds; ++round) {
    bench::Alternate(round, read, play);
    if (played != kPages || bare != kPages) {
      std::printf("FAIL: %d and %d of %d pages played\n", played, bare, kPages);
      return 1;
    }
    ratios.push_back(playTime / readTime);
    bareRatios.push_back(bareTime / readTime);
  }
  const double ratio = bench::Median(ratios);
  std::printf("job: %d pages, %zu bytes, %zu records\n", kPages, job.size(), records);
  std::printf("medians of %d rounds: playing every page %.2fx the reading (%.2fx without a reference DC)\n", kRounds,
              ratio, bench::Median(bareRatios));
  return bench::Summary("bench_player", bench::Times(ratio) + " the reading", "at most " + bench::Times(kGoal),
                        ratio <= kGoal);
}
