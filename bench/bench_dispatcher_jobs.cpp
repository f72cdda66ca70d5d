// Jobs announced to the dispatcher program, a process of its own, as the
// printer driver announces them: a start record and then an abort request
// for the same job, each answered by the dispatcher's job queue, 2,000 times,
// once through the session's pipe and once through the dispatcher's window
// (WM_COPYDATA across processes). The peer is a bare SOCK_SEQPACKET socket
// pair whose other end, a thread, answers the same records with the answer
// the queue gives; the goal is at most 1.5 times its time per record on
// both roads. Every answer is checked against the peer's. Where the time
// goes: the same number of requests of a code the dispatcher answers
// without work, the transport alone, is shown beside it.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchMachine.h"
#include "bench/BenchSummary.h"
#include "platform/base/clock.h"
#include "platform/kernel/handles.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/protocol/DispatcherClient.h"
#include "support/protocol/DispatcherObjectNames.h"
#include "support/protocol/VqStartDoc.h"
#include "support/system/SystemInfo.h"
#include "testing/ProductModules.h"

namespace {

constexpr int kJobs = 2000;
constexpr double kGoal = 1.5;
constexpr int kRuns = 5;
// The answer of the queue to a start record it took and to the abort of
// that job: 1 both.
constexpr DWORD kAccepted = 1;

using Clock = std::chrono::steady_clock;

struct Records {
  std::vector<BYTE> start;
  DWORD jobId = 0;
};

Records StartRecord(DWORD jobId) {
  VqStartDoc* record = VqStartDoc::Allocate();
  record->JobId = jobId;
  record->JobType = 1;
  record->ProductCode = static_cast<WORD>(ProductInfo.ProductCode);
  record->ShowDlg = 1;
  record->SetDocName("Quarterly report");
  record->SetPrinterName("Vellum PDF");
  record->SetHandlerName("vqxui1a.dll");
  const auto* bytes = reinterpret_cast<const BYTE*>(record);
  Records out{std::vector<BYTE>(bytes, bytes + record->GetSize()), jobId};
  VqStartDoc::Free(record);
  return out;
}

// Microseconds per record through the dispatcher (`window` or `pipe`), or
// -1 when a call failed or an answer was not the queue's.
double AnnounceToDispatcher(const Records& records, HWND window, HANDLE pipe) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kJobs; ++i) {
    DWORD started = 0, aborted = 0;
    if (SendToDispatcher(DISPCMD_STARTDOC, records.start.data(), static_cast<DWORD>(records.start.size()), &started,
                         window, pipe) != kDispatchDone ||
        SendToDispatcher(DISPCMD_ABORTDOC, &records.jobId, sizeof records.jobId, &aborted, window, pipe) !=
            kDispatchDone ||
        started != kAccepted || aborted != kAccepted) {
      std::fprintf(stderr, "job %d: answers %lu and %lu\n", i, static_cast<unsigned long>(started),
                   static_cast<unsigned long>(aborted));
      return -1;
    }
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / (2 * kJobs);
}

// Microseconds per request of a code the dispatcher answers 0 without any
// work (the transport alone: the pipe's thread or the window's, the main
// thread and back), or -1 when a call failed.
double AnnounceNothing(HWND window, HANDLE pipe) {
  constexpr DWORD kNoRecord = 99;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < 2 * kJobs; ++i) {
    DWORD answer = 1;
    if (SendToDispatcher(kNoRecord, nullptr, 0, &answer, window, pipe) != kDispatchDone || answer != 0) return -1;
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / (2 * kJobs);
}

// The same records over a bare socket pair, the code in front as on the
// pipe; the answering thread gives the queue's answer.
double AnnounceToBareSocket(const Records& records) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  std::thread answering([fd = ends[1]] {
    BYTE request[2048];
    const DWORD answer = kAccepted;
    while (recv(fd, request, sizeof request, 0) > 0) {
      if (send(fd, &answer, sizeof answer, MSG_NOSIGNAL) != sizeof answer) return;
    }
  });
  std::vector<BYTE> start(sizeof(DWORD) + records.start.size()), abort(2 * sizeof(DWORD));
  const DWORD startCode = DISPCMD_STARTDOC, abortCode = DISPCMD_ABORTDOC;
  std::memcpy(start.data(), &startCode, sizeof startCode);
  std::memcpy(start.data() + sizeof startCode, records.start.data(), records.start.size());
  std::memcpy(abort.data(), &abortCode, sizeof abortCode);
  std::memcpy(abort.data() + sizeof abortCode, &records.jobId, sizeof records.jobId);
  bool ok = true;
  const Clock::time_point begin = Clock::now();
  for (int i = 0; i < kJobs && ok; ++i) {
    for (const std::vector<BYTE>* message : {&start, &abort}) {
      DWORD answer = 0;
      ok = ok &&
           send(ends[0], message->data(), message->size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message->size()) &&
           recv(ends[0], &answer, sizeof answer, 0) == sizeof answer && answer == kAccepted;
    }
  }
  const double result = ok ? std::chrono::duration<double, std::micro>(Clock::now() - begin).count() / (2 * kJobs) : -1;
  shutdown(ends[0], SHUT_RDWR);
  answering.join();
  close(ends[0]);
  close(ends[1]);
  return result;
}

struct Figures {
  double pipe = 0, window = 0, bare = 0;
};

bool Round(int round, const Records& records, HWND window, HANDLE pipe, Figures& out) {
  bench::Alternate(
      round,
      [&] {
        out.pipe = AnnounceToDispatcher(records, nullptr, pipe);
        out.window = AnnounceToDispatcher(records, window, nullptr);
      },
      [&] { out.bare = AnnounceToBareSocket(records); });
  return out.pipe > 0 && out.window > 0 && out.bare > 0;
}

}  // namespace

int main() {
  bench::BenchMachine machine("jobs");
  if (!machine.Ok()) return 1;
  platform::UseRealClock();
  // As a module's start-up sets them, for the names the client side uses.
  ProductInfoRecord& info = MutableProductInfo();
  GetOsVersion(&info.Win9xLevel, &info.NtLevel, &info.OsMajor, &info.OsMinor);
  SelectInstalledFileNames(info);
  info.ProductCode = 7;
  InitDispatcherObjectNames();
  CopyStringBounded(info.PipeName, 256, "\\\\.\\pipe\\VQX1_Dispatcher");

  // The dispatcher as the driver starts it, from the printer-driver folder,
  // where it finds the viewer library that takes the jobs.
  if (!vqxtest::InstallProductModules(vqxtest::ProgramFolder())) return 1;
  const bool started = StartDispatcher(TEXT("/housekeeping=none"), nullptr) != 0;
  // Each looked for on its own: a search for both ends when it finds either,
  // and the window comes before the pipe.
  HWND window = started ? GetDispatcherWindow(30000) : nullptr;
  HANDLE pipe = nullptr;
  if (!window || !FindDispatcher(nullptr, ProductInfo.PipeName, 30000, nullptr, &pipe) || !pipe) {
    std::fprintf(stderr, "bench_dispatcher_jobs: the dispatcher program did not start\n");
    if (started) (void)vqxtest::StopInstalledDispatcher();
    return 1;
  }
  const Records records = StartRecord(4711);
  Figures figures;
  // A first round is not timed; then rounds alternate which side goes first.
  bool ok = Round(0, records, window, pipe, figures);
  std::vector<double> pipeRatios, windowRatios, pipes, windows, bares;
  for (int run = 0; ok && run < kRuns; ++run) {
    ok = Round(run, records, window, pipe, figures);
    pipes.push_back(figures.pipe);
    windows.push_back(figures.window);
    bares.push_back(figures.bare);
    pipeRatios.push_back(figures.pipe / figures.bare);
    windowRatios.push_back(figures.window / figures.bare);
  }
  // Where the time goes: the same number of requests that ask for nothing.
  const double pipeAlone = AnnounceNothing(nullptr, pipe), windowAlone = AnnounceNothing(window, nullptr);
  CloseHandle(pipe);
  (void)vqxtest::StopInstalledDispatcher();
  if (!ok || pipeAlone < 0 || windowAlone < 0) {
    std::fprintf(stderr, "bench_dispatcher_jobs: a record went wrong\n");
    return 1;
  }
  const double pipeRatio = bench::Median(pipeRatios), windowRatio = bench::Median(windowRatios);
  std::printf(
      "%d jobs announced (start and abort): pipe %.1f us a record (%.0f jobs/s), window %.1f us (%.0f jobs/s),\n"
      "bare socket pair %.1f us\n",
      kJobs, bench::Median(pipes), 1e6 / (2 * bench::Median(pipes)), bench::Median(windows),
      1e6 / (2 * bench::Median(windows)), bench::Median(bares));
  std::printf(
      "of which the transport alone (a request the dispatcher answers without work): pipe %.1f us, window %.1f us\n",
      pipeAlone, windowAlone);
  return bench::Summary("bench_dispatcher_jobs",
                        "pipe " + bench::Times(pipeRatio) + ", window " + bench::Times(windowRatio) +
                            " the bare socket pair's time a record",
                        "at most " + bench::Times(kGoal), pipeRatio <= kGoal && windowRatio <= kGoal);
}
