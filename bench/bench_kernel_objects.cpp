// Kernel objects against pthreads, in the same run: an uncontended take and
// release of a named mutex (WaitForSingleObject and ReleaseMutex) against
// pthread_mutex_lock and pthread_mutex_unlock, and a SetEvent/wait round
// trip between two threads (two auto-reset events) against the same round
// trip through a mutex, a condition variable and a flag per direction. The
// goal is at most three times the pthread time for each. The mutex is
// checked to exclude another thread first; a first run of each side is not
// timed, then rounds alternate which side goes first and the medians of
// their ratios are the figures.
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchMachine.h"
#include "bench/BenchSummary.h"
#include "platform/base/error.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"

namespace {

constexpr int kLocks = 5000000;
constexpr int kRoundTrips = 50000;
constexpr double kGoal = 3.0;
constexpr int kRounds = 7;

using Clock = std::chrono::steady_clock;

double NanosecondsEach(Clock::time_point since, int count) {
  return std::chrono::duration<double, std::nano>(Clock::now() - since).count() / count;
}

double NamedMutex() {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Local\\BenchMutex");
  if (!mutex) return -1;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kLocks; ++i) {
    if (WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0 || !ReleaseMutex(mutex)) return -1;
  }
  const double result = NanosecondsEach(start, kLocks);
  CloseHandle(mutex);
  return result;
}

double PthreadMutex() {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kLocks; ++i) {
    pthread_mutex_lock(&mutex);
    pthread_mutex_unlock(&mutex);
  }
  return NanosecondsEach(start, kLocks);
}

double EventRoundTrip() {
  HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::thread partner([&] {
    for (int i = 0; i < kRoundTrips; ++i) {
      WaitForSingleObject(ping, INFINITE);
      SetEvent(pong);
    }
  });
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kRoundTrips; ++i) {
    SetEvent(ping);
    WaitForSingleObject(pong, INFINITE);
  }
  const double result = NanosecondsEach(start, kRoundTrips);
  partner.join();
  CloseHandle(ping);
  CloseHandle(pong);
  return result;
}

// One direction of the condition-variable round trip.
struct Signal {
  std::mutex mutex;
  std::condition_variable changed;
  bool set = false;

  void Set() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      set = true;
    }
    changed.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return set; });
    set = false;
  }
};

double ConditionRoundTrip() {
  Signal ping, pong;
  std::thread partner([&] {
    for (int i = 0; i < kRoundTrips; ++i) {
      ping.Wait();
      pong.Set();
    }
  });
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kRoundTrips; ++i) {
    ping.Set();
    pong.Wait();
  }
  const double result = NanosecondsEach(start, kRoundTrips);
  partner.join();
  return result;
}

// Medians of the rounds: each side's time and the ratio.
bool Report(const char* what, double ours, double theirs, double ratio) {
  std::printf("%s: %.1f ns against %.1f ns, %.2fx (goal: at most %.1fx) %s\n", what, ours, theirs, ratio, kGoal,
              ratio <= kGoal ? "met" : "MISSED");
  return ratio <= kGoal;
}

// The named mutex excludes another thread while it is held, and lets it
// take it once released.
bool MutexExcludes() {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Local\\BenchMutexCheck");
  if (!mutex || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0) return false;
  DWORD whileHeld = 0, afterRelease = 0;
  std::thread([&] { whileHeld = WaitForSingleObject(mutex, 0); }).join();
  const bool released = ReleaseMutex(mutex) != FALSE;
  std::thread([&] {
    afterRelease = WaitForSingleObject(mutex, 0);
    if (afterRelease == WAIT_OBJECT_0) ReleaseMutex(mutex);
  }).join();
  CloseHandle(mutex);
  return released && whileHeld == WAIT_TIMEOUT && afterRelease == WAIT_OBJECT_0;
}

}  // namespace

int main() {
  bench::BenchMachine machine("kernel");
  if (!machine.Ok()) return 1;
  if (!MutexExcludes()) {
    std::fprintf(stderr, "bench_kernel_objects: the named mutex does not exclude another thread\n");
    return 1;
  }
  // A first run of each is not timed; then rounds alternate which side
  // goes first, each gives its ratio, and the medians are the figures.
  if (NamedMutex() < 0 || EventRoundTrip() < 0) {
    std::fprintf(stderr, "bench_kernel_objects: a call failed\n");
    return 1;
  }
  PthreadMutex();
  ConditionRoundTrip();
  std::vector<double> mutexRatios, eventRatios, named, plain, events, conditions;
  for (int round = 0; round < kRounds; ++round) {
    if (round % 2) {
      plain.push_back(PthreadMutex());
      named.push_back(NamedMutex());
      conditions.push_back(ConditionRoundTrip());
      events.push_back(EventRoundTrip());
    } else {
      named.push_back(NamedMutex());
      plain.push_back(PthreadMutex());
      events.push_back(EventRoundTrip());
      conditions.push_back(ConditionRoundTrip());
    }
    if (named.back() < 0 || events.back() < 0) {
      std::fprintf(stderr, "bench_kernel_objects: a call failed\n");
      return 1;
    }
    mutexRatios.push_back(named.back() / plain.back());
    eventRatios.push_back(events.back() / conditions.back());
  }
  bool met =
      Report("named mutex take and release", bench::Median(named), bench::Median(plain), bench::Median(mutexRatios));
  met = Report("SetEvent/wait round trip", bench::Median(events), bench::Median(conditions),
               bench::Median(eventRatios)) &&
        met;
  return bench::Summary("bench_kernel_objects",
                        "named mutex " + bench::Times(bench::Median(mutexRatios)) +
                            " pthread_mutex, event round trip " + bench::Times(bench::Median(eventRatios)) +
                            " a condition variable's",
                        "at most " + bench::Times(kGoal) + " each", met);
}
