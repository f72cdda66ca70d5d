// Request and answer round trips over the named-pipe stand-in against a
// bare SOCK_SEQPACKET socket pair doing the same, in the same run: 10,000
// times a 50-byte request (a request code and a start record) from the
// client and a DWORD answer from a server thread. The pipe side goes through
// the Windows calls (CreateNamedPipe, ConnectNamedPipe, CreateFile,
// WriteFile, ReadFile); the bare side through send and recv. The goal is at
// most 1.5 times the bare time.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/BenchMachine.h"
#include "bench/BenchSummary.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/pipes.h"

namespace {

constexpr int kRoundTrips = 10000;
constexpr double kGoal = 1.5;
constexpr int kRuns = 7;
constexpr DWORD kRequestSize = 50;
constexpr char16_t kPipeName[] = u"\\\\.\\pipe\\VQX1_Dispatcher_00000000";

using Clock = std::chrono::steady_clock;

double MicrosecondsEach(Clock::time_point since) {
  return std::chrono::duration<double, std::micro>(Clock::now() - since).count() / kRoundTrips;
}

double PipeRoundTrips() {
  HANDLE server = CreateNamedPipeW(kPipeName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1, 2048,
                                   2048, 0, nullptr);
  if (server == INVALID_HANDLE_VALUE) return -1;
  std::thread answering([server] {
    if (!ConnectNamedPipe(server, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
    char request[2048];
    DWORD done = 0;
    const DWORD answer = 1;
    while (ReadFile(server, request, sizeof request, &done, nullptr)) {
      if (!WriteFile(server, &answer, sizeof answer, &done, nullptr)) return;
    }
  });
  HANDLE client = CreateFileW(kPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = PIPE_READMODE_MESSAGE;
  double result = -1;
  if (client != INVALID_HANDLE_VALUE && SetNamedPipeHandleState(client, &mode, nullptr, nullptr)) {
    char request[kRequestSize] = {1};
    DWORD answer = 0, done = 0;
    bool ok = true;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kRoundTrips && ok; ++i) {
      ok = WriteFile(client, request, sizeof request, &done, nullptr) &&
           ReadFile(client, &answer, sizeof answer, &done, nullptr) && done == sizeof answer;
    }
    if (ok) result = MicrosecondsEach(start);
  }
  if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
  answering.join();
  CloseHandle(server);
  return result;
}

double BareRoundTrips() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  std::thread answering([fd = ends[1]] {
    char request[2048];
    const unsigned answer = 1;
    while (recv(fd, request, sizeof request, 0) > 0) {
      if (send(fd, &answer, sizeof answer, MSG_NOSIGNAL) != sizeof answer) return;
    }
  });
  char request[kRequestSize] = {1};
  unsigned answer = 0;
  bool ok = true;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kRoundTrips && ok; ++i) {
    ok = send(ends[0], request, sizeof request, MSG_NOSIGNAL) == sizeof request &&
         recv(ends[0], &answer, sizeof answer, 0) == sizeof answer;
  }
  const double result = ok ? MicrosecondsEach(start) : -1;
  shutdown(ends[0], SHUT_RDWR);
  answering.join();
  close(ends[0]);
  close(ends[1]);
  return result;
}

}  // namespace

int main() {
  bench::BenchMachine machine("pipe");
  if (!machine.Ok()) return 1;
  // A first run of each is not timed; then runs alternate which side goes
  // first, each gives its ratio, and the median is the figure.
  if (PipeRoundTrips() < 0 || BareRoundTrips() < 0) {
    std::fprintf(stderr, "bench_dispatcher_pipe: a call failed\n");
    return 1;
  }
  std::vector<double> ratios, pipes, bares;
  for (int run = 0; run < kRuns; ++run) {
    double p = 0, b = 0;
    if (run % 2) {
      b = BareRoundTrips();
      p = PipeRoundTrips();
    } else {
      p = PipeRoundTrips();
      b = BareRoundTrips();
    }
    if (p < 0 || b < 0) {
      std::fprintf(stderr, "bench_dispatcher_pipe: a call failed\n");
      return 1;
    }
    pipes.push_back(p);
    bares.push_back(b);
    ratios.push_back(p / b);
  }
  const double ratio = bench::Median(ratios), pipe = bench::Median(pipes), bare = bench::Median(bares);
  std::printf("%d round trips: pipe stand-in %.2f us each, bare socket pair %.2f us each\n", kRoundTrips, pipe, bare);
  return bench::Summary("bench_dispatcher_pipe", bench::Times(ratio) + " the bare socket pair's time",
                        "at most " + bench::Times(kGoal), ratio <= kGoal);
}
