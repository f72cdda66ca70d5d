// Events, mutexes, semaphores, critical sections and the waits on them,
// within one process.
#include "platform/kernel/sync_objects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/files.h"
#include "platform/kernel/sync/waitable.h"
#include "platform/kernel/thread_input.h"
#include "platform/kernel/waits.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {
namespace {

// Exercises the kernel objects and the waits on them, first by zero-time waits on one thread and
// then with threads that really block. A satisfied wait changes what it tests: it resets an
// auto-reset event, lowers a semaphore's count and takes a mutex, so the order of the checks is
// part of each test. Mutexes and critical sections let their owner in again, so whether one is
// free is asked from a short-lived second thread. Tests with blocking threads wait without a time
// limit, so a lost wake-up shows as a hang.
class SyncTest : public MachineTest {};

// Whether a zero-time wait is satisfied (and takes what it takes).
bool Signalled(HANDLE handle) { return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0; }

TEST_F(SyncTest, EventsFollowTheirResetMode) {
  // The two waits are made one after the other on a fresh event. An auto-reset event that starts
  // set satisfies the first and not the second; a manual-reset one satisfies both.
  struct Case {
    BOOL manual, initial;
    bool firstWait, secondWait;
  } cases[] = {
      {TRUE, TRUE, true, true},
      {TRUE, FALSE, false, false},
      {FALSE, TRUE, true, false},
      {FALSE, FALSE, false, false},
  };
  for (const Case& c : cases) {
    HANDLE event = CreateEventW(nullptr, c.manual, c.initial, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(Signalled(event), c.firstWait) << c.manual << c.initial;
    EXPECT_EQ(Signalled(event), c.secondWait) << c.manual << c.initial;
    ASSERT_TRUE(SetEvent(event));
    // Sets are not counted: after two of them an auto-reset event still satisfies one wait, and
    // the next finds it reset.
    ASSERT_TRUE(SetEvent(event)) << "setting twice is once";
    EXPECT_TRUE(Signalled(event));
    EXPECT_EQ(Signalled(event), c.manual != FALSE) << "an auto-reset event satisfies one wait";
    // Matters for the manual-reset cases, where the waits above have left the event set.
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_FALSE(Signalled(event));
    EXPECT_TRUE(CloseHandle(event));
  }
}

TEST_F(SyncTest, WaitForAnyGivesTheLowestSignalledIndex) {
  HANDLE events[3];
  for (HANDLE& event : events) event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // Set in reverse order, so the result shows that the index decides and not which event was set
  // first. Only the reported event is reset: the first wait gives 1, the next 2, and the third
  // finds nothing.
  SetEvent(events[2]);
  SetEvent(events[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  for (HANDLE event : events) CloseHandle(event);
}

TEST_F(SyncTest, WaitForAllTakesNothingUntilEveryObjectIsSignalled) {
  HANDLE autoEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE all[] = {autoEvent, semaphore, mutex, manual};
  // Three of the four objects are ready, and only `manual` holds the wait back. A wait that took
  // objects one by one would leave the mutex owned here, which the second thread below would
  // notice; this thread would not, as it could simply take the mutex again.
  EXPECT_EQ(WaitForMultipleObjects(4, all, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // Nothing was taken by the failed wait.
  std::thread other([&] { EXPECT_TRUE(Signalled(mutex) && ReleaseMutex(mutex)); });
  other.join();
  // Now all four are signalled. That this wait succeeds also shows that the failed one left the
  // event set and the semaphore's count at 1.
  SetEvent(manual);
  EXPECT_EQ(WaitForMultipleObjects(4, all, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_FALSE(Signalled(autoEvent)) << "taken by the wait";
  EXPECT_FALSE(Signalled(semaphore)) << "taken by the wait";
  EXPECT_TRUE(ReleaseMutex(mutex)) << "owned by the wait";
  EXPECT_TRUE(Signalled(manual)) << "a manual-reset event stays set";
  for (HANDLE h : all) CloseHandle(h);
}

TEST_F(SyncTest, WaitsRefuseWhatCannotBeWaitedFor) {
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  // A valid open handle of a kind that cannot be waited for, so the refusal rests on the object's
  // type and not on a bad handle.
  HANDLE file = CreateFileW(u"C:\\x.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const HANDLE twice[] = {event, event};
  // One handle more than a wait accepts. The event is set, so a wait that ignored the limit would
  // succeed instead of failing.
  std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, event);
  // In order: an object that cannot be waited for, no objects, too many objects, the same object
  // twice in a wait for all, and no array.
  struct Case {
    DWORD count;
    const HANDLE* handles;
    BOOL all;
    DWORD error;
  } cases[] = {
      {1, &file, FALSE, ERROR_INVALID_HANDLE},
      {0, twice, FALSE, ERROR_INVALID_PARAMETER},
      {static_cast<DWORD>(many.size()), many.data(), FALSE, ERROR_INVALID_PARAMETER},
      {2, twice, TRUE, ERROR_INVALID_PARAMETER},
      {1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.all, 0), WAIT_FAILED) << c.count;
    EXPECT_EQ(GetLastError(), c.error) << c.count;
  }
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0) << "twice is fine in a wait for any";
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(file, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Setting needs an event just as waiting needs a waitable object, so the file is refused here
  // too.
  EXPECT_FALSE(SetEvent(file));
  CloseHandle(file);
  CloseHandle(event);
}

TEST_F(SyncTest, AClosedHandleIsRefusedAndItsValueNamesOnlyTheNewObjectWhenReused) {
  HANDLE first = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(SetEvent(first));  // now in this thread's cache
  ASSERT_TRUE(CloseHandle(first));
  // The cached entry must not outlive the handle: if it did, this call would still reach the
  // closed event.
  EXPECT_FALSE(SetEvent(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_FAILED);
  // Handle values come back after enough others were freed.
  std::vector<HANDLE> made;
  HANDLE reused = nullptr;
  // Makes semaphores until one gets the old value. Up to 300 stay open and beyond that the oldest
  // is closed, so values keep being freed and handed out again; the limit of 1000 ends the search
  // if the value does not return.
  for (int i = 0; i < 1000 && !reused; ++i) {
    HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    if (semaphore == first) {
      reused = semaphore;
    } else {
      made.push_back(semaphore);
      if (made.size() > 300) {
        CloseHandle(made.front());
        made.erase(made.begin());
      }
    }
  }
  // Null if the value never came back, in which case the checks below would prove nothing.
  ASSERT_EQ(reused, first);
  EXPECT_FALSE(SetEvent(reused)) << "the value names a semaphore now";
  EXPECT_FALSE(Signalled(reused));
  // The semaphore started at 0, so the successful wait that follows can only come from this
  // release, made through the reused value.
  EXPECT_TRUE(ReleaseSemaphore(reused, 1, nullptr));
  EXPECT_TRUE(Signalled(reused));
  CloseHandle(reused);
  for (HANDLE h : made) CloseHandle(h);
}

TEST_F(SyncTest, SemaphoresCountUpToTheirMaximum) {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 3, nullptr);
  LONG previous = -1;
  // The count goes from 1 to 3, its maximum, and `previous` receives the 1 from before.
  ASSERT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
  EXPECT_EQ(previous, 1);
  SetLastError(0);
  // 3 + 1 would pass the maximum. The refusal must leave the count alone, which the three
  // satisfied waits and the failing fourth confirm.
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Signalled(semaphore)) << i;
  EXPECT_FALSE(Signalled(semaphore));
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(semaphore);

  // Initial count and maximum: a negative count, a count above its maximum, and a maximum of zero.
  const LONG refused[][2] = {{-1, 1}, {2, 1}, {0, 0}};
  for (const auto& counts : refused) {
    SetLastError(0);
    EXPECT_EQ(CreateSemaphoreW(nullptr, counts[0], counts[1], nullptr), nullptr) << counts[0] << "/" << counts[1];
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST_F(SyncTest, AMutexIsRecursiveAndOnlyItsOwnerReleasesIt) {
  // Owned from its creation, so the successful wait below is the second taking and two releases
  // are needed. The threads in between ask after none, one and two of them.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
  // Creation must also leave the last error clear, because that is how a caller learns whether a
  // mutex was new or already existed.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(Signalled(mutex)) << "the owner may take it again";
  std::thread other([&] {
    EXPECT_FALSE(Signalled(mutex));
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  });
  other.join();
  EXPECT_TRUE(ReleaseMutex(mutex));
  std::thread stillOwned([&] { EXPECT_FALSE(Signalled(mutex)) << "taken twice, released once"; });
  stillOwned.join();
  EXPECT_TRUE(ReleaseMutex(mutex));
  // Ownership ended with the second release, so a third is refused even to the former owner.
  EXPECT_FALSE(ReleaseMutex(mutex));
  std::thread free([&] { EXPECT_TRUE(Signalled(mutex) && ReleaseMutex(mutex)); });
  free.join();
  CloseHandle(mutex);
}

TEST_F(SyncTest, AMutexWhoseOwnerEndsIsAbandonedOnce) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  std::thread owner([&] { ASSERT_TRUE(Signalled(mutex)); });  // ends without releasing
  // The join makes sure the owner has ended, and with it its ownership, before the mutex is waited
  // for.
  owner.join();
  EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_ABANDONED));
  EXPECT_TRUE(ReleaseMutex(mutex)) << "the abandoned wait owns it";
  // This wait follows a proper release, so it gives the plain result again.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "abandoned is told once";
  EXPECT_TRUE(ReleaseMutex(mutex));

  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::thread again([&] { ASSERT_TRUE(Signalled(mutex)); });
  again.join();
  // The event is never set, so the mutex at index 1 satisfies the wait. Its abandonment is
  // reported with that index, not as the plain WAIT_ABANDONED.
  const HANDLE both[] = {event, mutex};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_ABANDONED_0 + 1);
  ReleaseMutex(mutex);
  CloseHandle(event);
  CloseHandle(mutex);
}

TEST_F(SyncTest, ABlockedWaitWakesForTheObjectItWaitsFor) {
  HANDLE events[2] = {CreateEventW(nullptr, FALSE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 10, nullptr);
  // May run before or after the waits below begin. Both orders must work, because the manual-reset
  // event stays set and the semaphore keeps its count.
  std::thread setter([&] {
    SetEvent(events[1]);
    ReleaseSemaphore(semaphore, 1, nullptr);
  });
  EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForSingleObject(semaphore, INFINITE), WAIT_OBJECT_0);
  setter.join();

  // Many round trips: no wake-up is lost.
  HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  constexpr int kRounds = 2000;
  // Both events are auto-reset, so each wait uses up one set and the two threads move in strict
  // turns. A single lost wake-up would leave both asleep.
  std::thread partner([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (WaitForSingleObject(ping, INFINITE) != WAIT_OBJECT_0 || !SetEvent(pong)) return;
    }
  });
  // Counts completed rounds only: a wait that fails leaves the loop early, and the comparison with
  // kRounds shows it.
  int done = 0;
  for (; done < kRounds; ++done) {
    SetEvent(ping);
    if (WaitForSingleObject(pong, INFINITE) != WAIT_OBJECT_0) break;
  }
  partner.join();
  EXPECT_EQ(done, kRounds);
  for (HANDLE h : {events[0], events[1], semaphore, ping, pong}) CloseHandle(h);
}

TEST_F(SyncTest, AMutexPassesBetweenThreadsWithoutLosingAnIncrement) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  // Deliberately not atomic: the mutex alone keeps the increments apart. Four threads of 5000
  // rounds must give 20000, and two owners at once could lose some.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        WaitForSingleObject(mutex, INFINITE);
        ++counter;
        ReleaseMutex(mutex);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 20000);
  CloseHandle(mutex);
}

TEST_F(SyncTest, TimedWaitsOnTheTestClockMoveItInsteadOfSleeping) {
  // The tick count starts at 5000. The first wait times out and moves it by 30000 to 35000, and
  // the message wait adds its 1000 for 36000, without the test taking that long.
  platform::UseTestClock(SYSTEMTIME{2024, 1, 1, 1, 0, 0, 0, 0}, 5000);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 30000), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(GetTickCount(), 35000u);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 1000, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(GetTickCount(), 36000u);
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(GetTickCount(), 36000u) << "a satisfied wait takes no time";
  CloseHandle(event);
  // Puts the real clock back so that what runs later in this process does not keep the test's
  // time.
  platform::UseRealClock();
}

TEST_F(SyncTest, MessageWaitWakesOnNewInputOfItsMask) {
  std::shared_ptr<platform::ThreadInput> input = platform::ThreadInput::OfCurrentThread();
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  input->Post(QS_TIMER);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_POSTMESSAGE), static_cast<DWORD>(WAIT_TIMEOUT))
      << "input outside the mask";
  // New input is reported one past the last handle, so with one handle it is WAIT_OBJECT_0 + 1.
  // The wait before did not use the input up, since its mask left timers out.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  // Waiting alone does not make input old; marking it seen does, and the same wait then times out.
  input->MarkSeen();
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT))
      << "input already seen is not new";

  // Another thread posts while this one sleeps; an object signalled at the
  // same time comes first.
  std::thread poster([input] { input->Post(QS_POSTMESSAGE); });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  poster.join();
  // The posted input has not been marked seen, so both the event and the input are ready for the
  // next wait, and the handle's lower index wins.
  SetEvent(event);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  input->MarkSeen();
  // No handles at all is allowed here, unlike in WaitForMultipleObjects: the wait is then for
  // input alone, and there is no new input.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(event);
}

TEST_F(SyncTest, APulseReleasesTheThreadsWaitingThenAndLeavesTheEventReset) {
  constexpr int kWaiters = 3;
  // Runs everything twice, as the two kinds of event differ in how many waiters one pulse lets go.
  for (BOOL manual : {TRUE, FALSE}) {
    HANDLE event = CreateEventW(nullptr, manual, TRUE, nullptr);
    ASSERT_TRUE(PulseEvent(event));
    EXPECT_FALSE(Signalled(event)) << "reset, with no thread waiting";

    // Each waiter signals `waiting` and waits as one step, so that once
    // `waiting` has counted them all, all of them wait.
    HANDLE waiting = CreateSemaphoreW(nullptr, 0, kWaiters, nullptr);
    // Tells the test that a released waiter has already raised `count`, since each waiter counts
    // first and signals afterwards.
    HANDLE released = CreateSemaphoreW(nullptr, 0, kWaiters, nullptr);
    std::atomic<int> count{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
      waiters.emplace_back([&] {
        if (SignalObjectAndWait(waiting, event, INFINITE, FALSE) != WAIT_OBJECT_0) return;
        ++count;
        ReleaseSemaphore(released, 1, nullptr);
      });
    }
    // One count for each waiter. A pulse sent before all of them wait would miss the late ones,
    // and their join would never return.
    for (int i = 0; i < kWaiters; ++i) ASSERT_EQ(WaitForSingleObject(waiting, INFINITE), WAIT_OBJECT_0);
    if (manual) {
      ASSERT_TRUE(PulseEvent(event));
      for (std::thread& waiter : waiters) waiter.join();
      EXPECT_EQ(count.load(), kWaiters) << "a manual-reset event releases every waiter";
    } else {
      // Each round waits for its released waiter before the next pulse, so `count` must equal the
      // number of pulses so far: 1, 2, 3.
      for (int pulse = 1; pulse <= kWaiters; ++pulse) {
        ASSERT_TRUE(PulseEvent(event));
        ASSERT_EQ(WaitForSingleObject(released, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(count.load(), pulse) << "an auto-reset event releases one waiter a pulse";
      }
      for (std::thread& waiter : waiters) waiter.join();
    }
    EXPECT_FALSE(Signalled(event)) << "a pulse leaves the event reset";
    for (HANDLE h : {event, waiting, released}) CloseHandle(h);
  }
}

// Waits until a thread sleeps on `handle`: the platform's count of sleepers.
void AwaitSleeper(HANDLE handle) {
  // A pulse reaches only threads already waiting, and the waiter here cannot announce itself as
  // part of its wait for several objects. The sleeper count is polled instead; without this the
  // pulse could come too early and the waiter sleep forever.
  std::shared_ptr<platform::Waitable> object = platform::LookupWaitable(handle);
  while (object->Word().sleepers.load() == 0) std::this_thread::yield();
}

TEST_F(SyncTest, APulseReleasesAWaitForAllWhenTheOtherObjectsAreSignalled) {
  for (BOOL manual : {TRUE, FALSE}) {
    HANDLE pulsed = CreateEventW(nullptr, manual, FALSE, nullptr);
    // Manual-reset and set throughout, so the pulsed event alone holds the wait back, and the wait
    // leaves this one set.
    HANDLE other = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    const HANDLE both[] = {pulsed, other};
    // Needs no atomic: the waiter writes it and this thread reads it only after the join.
    DWORD result = WAIT_FAILED;
    std::thread waiter([&] { result = WaitForMultipleObjects(2, both, TRUE, INFINITE); });
    AwaitSleeper(pulsed);
    ASSERT_TRUE(PulseEvent(pulsed));
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0) << manual;
    // True for both kinds: the pulse resets the event whether or not the wait took it.
    EXPECT_FALSE(Signalled(pulsed)) << manual;
    EXPECT_TRUE(Signalled(other)) << manual;
    for (HANDLE h : both) CloseHandle(h);
  }
}

TEST_F(SyncTest, SignalObjectAndWaitSignalsByKindThenWaits) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE set = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  // For a mutex, signalling means releasing it. `set` is always signalled, so the wait itself
  // succeeds at once.
  EXPECT_EQ(SignalObjectAndWait(mutex, set, 0, FALSE), WAIT_OBJECT_0);
  std::thread other([&] { EXPECT_TRUE(Signalled(mutex) && ReleaseMutex(mutex)) << "the mutex was released"; });
  other.join();
  // The signal stands although the wait times out: the semaphore now has a count of 1, which the
  // next call takes while it sets the event.
  EXPECT_EQ(SignalObjectAndWait(semaphore, event, 0, FALSE), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(SignalObjectAndWait(event, semaphore, 0, FALSE), WAIT_OBJECT_0) << "the semaphore's count taken";
  EXPECT_TRUE(Signalled(event));
  // Reset so that the last check of the test can tell whether the failing call set the event.
  ResetEvent(event);

  // The first three fail at the object to signal, although `set` could be waited for. The last has
  // a good event to signal but a value to wait for that names no object.
  struct Case {
    HANDLE toSignal, toWaitFor;
    DWORD error;
  } cases[] = {
      {mutex, set, ERROR_NOT_OWNER},                                    // not owned by this thread
      {semaphore, set, ERROR_TOO_MANY_POSTS},                           // at its maximum after one release
      {GetCurrentThread(), set, ERROR_INVALID_HANDLE},                  // not an object to signal
      {event, reinterpret_cast<HANDLE>(0x7FF0), ERROR_INVALID_HANDLE},  // nothing to wait for
  };
  // Brings the semaphore from 0 to its maximum of 1, so that one more release in the table is too
  // many.
  ReleaseSemaphore(semaphore, 1, nullptr);
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(SignalObjectAndWait(c.toSignal, c.toWaitFor, 0, FALSE), WAIT_FAILED) << c.toSignal;
    EXPECT_EQ(GetLastError(), c.error) << c.toSignal;
  }
  EXPECT_FALSE(Signalled(event)) << "nothing signalled when there is nothing to wait for";
  for (HANDLE h : {mutex, semaphore, event, set}) CloseHandle(h);
}

TEST_F(SyncTest, CriticalSectionsAreRecursiveAndExclusive) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  // The owner's second entry: the section now needs two leaves, and the thread between them must
  // still be kept out.
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  std::thread other([&] { EXPECT_FALSE(TryEnterCriticalSection(&section)); });
  other.join();
  LeaveCriticalSection(&section);
  std::thread stillHeld([&] { EXPECT_FALSE(TryEnterCriticalSection(&section)); });
  stillHeld.join();
  LeaveCriticalSection(&section);

  // As with the mutex, a plain counter shows the exclusion: 4 threads of 20000 rounds give 80000
  // only if no two are inside together.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&section);
        ++counter;
        LeaveCriticalSection(&section);
      }
    });
  }
  // All threads must be done with the section before it is deleted below.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 80000);
  DeleteCriticalSection(&section);
}

}  // namespace
}  // namespace vqxtest
