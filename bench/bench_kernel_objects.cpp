// Kernel objects against pthreads, in the same run: an uncontended take and
// release of a named mutex (WaitForSingleObject and ReleaseMutex) against
// pthread_mutex_lock and pthread_mutex_unlock, and a SetEvent/wait round
// trip between two threads (two auto-reset events) against the same round
// trip through a mutex, a condition variable and a flag per direction. The
// goal is at most three times the pthread time for each.
#include <pthread.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "bench/BenchSummary.h"
#include "platform/base/machine.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"

namespace {

constexpr int kLocks = 5000000;
constexpr int kRoundTrips = 50000;
constexpr double kGoal = 3.0;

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

bool Report(const char* what, double ours, double theirs) {
  const double ratio = ours / theirs;
  std::printf("%s: %.1f ns against %.1f ns, %.2fx (goal: at most %.1fx) %s\n", what, ours, theirs, ratio, kGoal,
              ratio <= kGoal ? "met" : "MISSED");
  return ratio <= kGoal;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/vqx-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  platform::SetMachineRoot(pattern);
  // Each measured twice, the better run counted, to keep a busy machine's
  // noise out of the figures.
  double named = NamedMutex(), plain = PthreadMutex();
  named = std::min(named, NamedMutex());
  plain = std::min(plain, PthreadMutex());
  double events = EventRoundTrip(), conditions = ConditionRoundTrip();
  events = std::min(events, EventRoundTrip());
  conditions = std::min(conditions, ConditionRoundTrip());
  std::filesystem::remove_all(pattern);
  if (named < 0 || events < 0) {
    std::fprintf(stderr, "bench_kernel_objects: a call failed\n");
    return 1;
  }
  bool met = Report("named mutex take and release", named, plain);
  met = Report("SetEvent/wait round trip", events, conditions) && met;
  return bench::Summary("bench_kernel_objects",
                        "named mutex " + bench::Times(named / plain) + " pthread_mutex, event round trip " +
                            bench::Times(events / conditions) + " a condition variable's",
                        "at most " + bench::Times(kGoal) + " each", met);
}
