// The page player against reading the records: the generated 1,000-page job
// of the reader's benchmark (24 text runs, a path, a fill, draw states and
// a 24-bit image per page, records above 253 bytes deflated), every page
// played (PlayRecords mode 2) into a player that overrides nothing, against
// opening the same file and reading every record whole, as the reader's
// benchmark measures it. The goal is at most 1.5 times the reading.
//
// Both sides open the file. Rounds alternate the two sides; the figure is
// the ratio of the best times, and each round's ratio is shown too. The
// player's side checks that every page played.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/BenchSummary.h"
#include "bench/ReadEveryRecord.h"
#include "platform/base/machine.h"
#include "platform/kernel/files.h"
#include "reader/player/CVqPlayer.h"
#include "tests/fixtures/SpoolJobs.h"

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
  char folder[] = "/tmp/vqx-bench-player-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  platform::SetMachineRoot(folder);
  const fixtures::Bytes job = fixtures::TextPagesJob(kPages);
  if (!bench::WriteJobFile(kPath, job.data(), job.size())) {
    std::fprintf(stderr, "bench_player: the job cannot be written\n");
    return 1;
  }

  double bestRead = 1e9, bestPlay = 1e9, bestBare = 1e9;
  std::vector<double> ratios;
  size_t records = 0;
  int played = 0, bare = 0;
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point start = Clock::now();
    records = bench::ReadEveryRecord(kPath).records;
    const double readTime = Seconds(start);
    start = Clock::now();
    played = PlayPages(TRUE);
    const double playTime = Seconds(start);
    start = Clock::now();
    bare = PlayPages(FALSE);
    bestBare = std::min(bestBare, Seconds(start));
    ratios.push_back(playTime / readTime);
    bestRead = std::min(bestRead, readTime);
    bestPlay = std::min(bestPlay, playTime);
  }
  std::filesystem::remove_all(folder);

  std::sort(ratios.begin(), ratios.end());
  const double ratio = bestPlay / bestRead;
  std::printf("job: %d pages, %zu bytes, %zu records\n", kPages, job.size(), records);
  if (played != kPages || bare != kPages) {
    std::printf("FAIL: %d and %d of %d pages played\n", played, bare, kPages);
    return 1;
  }
  std::printf("read every record: best %.2f ms; play every page: best %.2f ms (%.2f ms without a reference DC)\n",
              bestRead * 1e3, bestPlay * 1e3, bestBare * 1e3);
  std::printf("ratio of the best times %.2f (per round: min %.2f, median %.2f, max %.2f)\n", ratio, ratios.front(),
              ratios[ratios.size() / 2], ratios.back());
  return bench::Summary("bench_player", bench::Times(ratio) + " the reading (best times)",
                        "at most " + bench::Times(kGoal), ratio <= kGoal);
}
