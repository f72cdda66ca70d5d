// Named events, mutexes, semaphores and file mappings: namespaces, sharing
// between processes, and the Windows lifetime, also when a holder is killed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/base/error.h"
#include "platform/kernel/mapping.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/kernel/helper_process.h"

namespace vqxtest {
namespace {

class NamedObjectsTest : public MachineTest {};

// The order is tied to the names array in KindName, which is indexed by the enumerator's value.
enum class Kind { Event, Mutex, Semaphore, Mapping };

// Makes an unsignalled manual-reset event, an unowned mutex, a semaphore at 0 of 5, or a 4096-byte
// section without a file behind it. The last error is left as the call set it, since callers use
// it to tell a new object from an existing one.
HANDLE Create(Kind kind, const char* name) {
  switch (kind) {
    case Kind::Event:
      return CreateEventA(nullptr, TRUE, FALSE, name);
    case Kind::Mutex:
      return CreateMutexA(nullptr, FALSE, name);
    case Kind::Semaphore:
      return CreateSemaphoreA(nullptr, 0, 5, name);
    case Kind::Mapping:
      return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name);
  }
  return nullptr;
}

// Looks up an existing object and does not create one, so a null result with ERROR_FILE_NOT_FOUND
// means that the name is free.
HANDLE Open(Kind kind, const char* name) {
  switch (kind) {
    case Kind::Event:
      return OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
    case Kind::Mutex:
      return OpenMutexA(SYNCHRONIZE, FALSE, name);
    case Kind::Semaphore:
      return OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, name);
    case Kind::Mapping:
      return OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
  }
  return nullptr;
}

// The words serve as trace labels and also as arguments of the helper's hold command, so changing
// one changes what the helper is asked to do.
const char* KindName(Kind kind) {
  static const char* const names[] = {"event", "mutex", "semaphore", "mapping"};
  return names[static_cast<int>(kind)];
}

constexpr Kind kKinds[] = {Kind::Event, Kind::Mutex, Kind::Semaphore, Kind::Mapping};

TEST_F(NamedObjectsTest, ANameExistsFromItsCreationToItsLastHandle) {
  for (Kind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    SetLastError(0);
    EXPECT_EQ(Open(kind, "Local\\Thing"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE first = Create(kind, "Local\\Thing");
    ASSERT_NE(first, nullptr);
    // The failed open above left ERROR_FILE_NOT_FOUND behind, so this also shows that a successful
    // creation resets the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = Create(kind, "Local\\Thing");
    ASSERT_NE(second, nullptr);
    // Creating an existing name still yields a usable handle; the last error is the one sign that
    // the object was there before.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    HANDLE opened = Open(kind, "Local\\Thing");
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));
    HANDLE stillThere = Open(kind, "Local\\Thing");
    EXPECT_NE(stillThere, nullptr) << "one handle is left";
    // Has to be closed here so that opened really is the last handle when it is closed next.
    CloseHandle(stillThere);
    EXPECT_TRUE(CloseHandle(opened));
    EXPECT_EQ(Open(kind, "Local\\Thing"), nullptr) << "gone with its last handle";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
}

TEST_F(NamedObjectsTest, HandlesOfOneNameShareOneObject) {
  // Created through the wide call and opened through the narrow one, so both forms must arrive at
  // the same name.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, u"Global\\Shared");
  HANDLE same = OpenEventA(SYNCHRONIZE, FALSE, "Global\\Shared");
  ASSERT_NE(same, nullptr);
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(same, 0), WAIT_OBJECT_0);

  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, u"Block");
  // The larger size is ignored for an existing section. The 101-byte view requested below would
  // fit in 50000 bytes but not in the first creator's 100, so its failure shows which size holds.
  HANDLE again = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 50000, u"Block");
  auto* one = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  auto* two = static_cast<char*>(MapViewOfFile(again, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one[99], 0) << "a new section starts zero-filled";
  std::strcpy(one, "written through one view");
  EXPECT_STREQ(two, "written through one view");
  EXPECT_EQ(MapViewOfFile(again, FILE_MAP_ALL_ACCESS, 0, 0, 101), nullptr) << "the size is the first creator's";
  // A view keeps the section, and its name, after the handles are closed.
  CloseHandle(mapping);
  CloseHandle(again);
  HANDLE reopened = OpenFileMappingW(FILE_MAP_READ, FALSE, u"Block");
  ASSERT_NE(reopened, nullptr);
  CloseHandle(reopened);
  // Both views hold the section, so the name is expected to disappear after the second unmapping
  // and not after the first.
  UnmapViewOfFile(one);
  UnmapViewOfFile(two);
  EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, u"Block"), nullptr);
  CloseHandle(event);
  CloseHandle(same);
}

TEST_F(NamedObjectsTest, NamesAreCheckedAndKeptApartByKind) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, "Taken");
  // The first two rows ask for a name that an event already holds. The others are malformed: a
  // second backslash after the prefix, and a prefix with nothing behind it.
  struct Case {
    const char* name;
    Kind kind;
    DWORD error;
  } cases[] = {
      {"Taken", Kind::Mutex, ERROR_INVALID_HANDLE},
      {"Taken", Kind::Mapping, ERROR_INVALID_HANDLE},
      {"Local\\a\\b", Kind::Event, ERROR_PATH_NOT_FOUND},
      {"Global\\", Kind::Mutex, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(Create(c.kind, c.name), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // One character more than MAX_PATH, so 261 characters with MAX_PATH at 260.
  const std::string overlong(MAX_PATH + 1, 'x');
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, overlong.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  // Names are case-sensitive; odd characters and long names are fine.
  HANDLE other = CreateEventA(nullptr, FALSE, FALSE, "taken");
  EXPECT_NE(other, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // 16 odd characters and 240 times y make 256, just under MAX_PATH. The byte 0xE4 before a slash
  // is not valid UTF-8, and a slash cannot stand in a Unix file name.
  const std::string odd = "Odd name: \xE4/%.. " + std::string(MAX_PATH - 20, 'y');
  HANDLE oddEvent = CreateEventA(nullptr, FALSE, FALSE, odd.c_str());
  ASSERT_NE(oddEvent, nullptr);
  HANDLE oddAgain = OpenEventA(SYNCHRONIZE, FALSE, odd.c_str());
  EXPECT_NE(oddAgain, nullptr);
  for (HANDLE h : {event, other, oddEvent, oddAgain}) CloseHandle(h);
}

TEST_F(NamedObjectsTest, LocalNamesBelongToTheSessionAndSessionZeroSharesTheGlobalOnes) {
  // Stays open across the change of session below, so a Local name that turns out to be new cannot
  // be this object.
  HANDLE global = CreateEventA(nullptr, FALSE, FALSE, "Global\\Where");
  HANDLE local = CreateEventA(nullptr, FALSE, FALSE, "Local\\Where");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "session 0";
  CloseHandle(local);

  // Works on a copy of the current profile, so the session number is the one setting that changes.
  platform::MachineProfile profile = platform::Machine();
  profile.sessionId = 2;
  UseProfile(profile);
  local = CreateEventA(nullptr, FALSE, FALSE, "Local\\Where");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "session 2 has its own";
  HANDLE plain = OpenEventA(SYNCHRONIZE, FALSE, "Where");
  EXPECT_NE(plain, nullptr) << "a name without a prefix is local";
  HANDLE stillGlobal = OpenEventA(SYNCHRONIZE, FALSE, "Global\\Where");
  EXPECT_NE(stillGlobal, nullptr);
  for (HANDLE h : {global, local, plain, stillGlobal}) CloseHandle(h);
}

TEST_F(NamedObjectsTest, AnExistingMutexIsNotGivenToItsSecondCreator) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "Owned");
  // Needs a thread of its own because a mutex belongs to a thread, and its owner may take it
  // again. On the main thread, a wrongly granted ownership would not be noticed by the wait below.
  std::thread other([] {
    HANDLE mine = CreateMutexA(nullptr, TRUE, "Owned");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(ReleaseMutex(mine)) << "ownership is not granted for an existing mutex";
    CloseHandle(mine);
  });
  other.join();
  // Must be WAIT_OBJECT_0: had the finished thread owned the mutex, this wait would report
  // WAIT_ABANDONED.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

TEST_F(NamedObjectsTest, AnotherProcessSignalsReleasesAndWrites) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "Global\\FromChild");
  HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, "Local\\Count");
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "Text");
  const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_TRUE(event && semaphore && view);

  HANDLE setter = StartHelper("set-event Global\\FromChild");
  ASSERT_NE(setter, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCodeOf(setter), 0u);
  HANDLE releaser = StartHelper("release-semaphore Local\\Count");
  EXPECT_EQ(WaitForSingleObject(semaphore, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCodeOf(releaser), 0u);
  HANDLE writer = StartHelper("write-mapping Text hello");
  // A mapping gives no signal when it is written to, so the writer's exit code is taken before the
  // view is read.
  EXPECT_EQ(ExitCodeOf(writer), 0u);
  EXPECT_STREQ(view, "hello");
  for (HANDLE h : {setter, releaser, writer, event, semaphore, mapping}) CloseHandle(h);
  UnmapViewOfFile(view);
}

TEST_F(NamedObjectsTest, ANamedMutexKeepsTwoProcessesFromLosingIncrements) {
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, "Counter");
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "Global\\CounterLock");
  // volatile makes the compiler read and write the shared memory on each round. The exclusion
  // between the processes comes from the mutex alone.
  auto* counter = static_cast<volatile DWORD*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(counter, nullptr);
  HANDLE first = StartHelper("increment Counter Global\\CounterLock 3000");
  HANDLE second = StartHelper("increment Counter Global\\CounterLock 3000");
  // The increment is a read, an addition and a write, so two unguarded processes could both store
  // the same sum. With the lock, this loop and the two helpers add 3000 each, which gives the 9000
  // checked below.
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    *counter = *counter + 1;
    ReleaseMutex(mutex);
  }
  EXPECT_EQ(ExitCodeOf(first), 0u);
  EXPECT_EQ(ExitCodeOf(second), 0u);
  EXPECT_EQ(*counter, 9000u);
  UnmapViewOfFile(const_cast<DWORD*>(counter));
  for (HANDLE h : {first, second, mapping, mutex}) CloseHandle(h);
}

TEST_F(NamedObjectsTest, AMutexHolderKilledHandsTheMutexOnAsAbandoned) {
  // Manual-reset, so it stays signalled after the first wait and has to be reset before the second
  // holder is started.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "Ready");
  HANDLE holder = StartHelper("hold-mutex Global\\Held Ready");
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, "Global\\Held");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // One waiter sleeps on it before the kill, so that the owner's death must
  // wake it.
  DWORD waited = 0;
  std::thread waiter([&] {
    // An abandoned wait still grants ownership, so this thread has to release the mutex before it
    // ends; otherwise the next wait would find it abandoned again.
    waited = WaitForSingleObject(mutex, INFINITE);
    ReleaseMutex(mutex);
  });
  ASSERT_TRUE(TerminateProcess(holder, 9));
  waiter.join();
  EXPECT_EQ(waited, static_cast<DWORD>(WAIT_ABANDONED));
  EXPECT_EQ(ExitCodeOf(holder), 9u);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "told once";
  ReleaseMutex(mutex);

  // The same in a child that waits: it gets WAIT_ABANDONED too.
  ResetEvent(ready);
  holder = StartHelper("hold-mutex Global\\Held Ready");
  ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
  // The taker may begin its wait before or after the kill. Either way it finds the same mutex,
  // because this process keeps a handle to it open.
  HANDLE taker = StartHelper("take-mutex Global\\Held");
  TerminateProcess(holder, 1);
  EXPECT_EQ(ExitCodeOf(taker), static_cast<DWORD>(WAIT_ABANDONED));
  for (HANDLE h : {holder, taker, mutex, ready}) CloseHandle(h);
}

TEST_F(NamedObjectsTest, AnObjectWhoseLastHolderWasKilledIsGone) {
  // Auto-reset, unlike in the test before, so each successful wait uses up the signal and the next
  // round waits for its own holder.
  HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, "Ready");
  for (Kind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    const std::string arguments = std::string("hold ") + KindName(kind) + " Global\\Left Ready";
    HANDLE holder = StartHelper(arguments);
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
    HANDLE seen = Open(kind, "Global\\Left");
    EXPECT_NE(seen, nullptr) << "made by the other process";
    // Must be closed before the kill, or this process would itself keep the object alive.
    CloseHandle(seen);
    ASSERT_TRUE(TerminateProcess(holder, 1));
    // TerminateProcess can return before the process is gone, so the name is looked up again after
    // the process handle is signalled.
    ASSERT_EQ(WaitForSingleObject(holder, INFINITE), WAIT_OBJECT_0);
    CloseHandle(holder);
    EXPECT_EQ(Open(kind, "Global\\Left"), nullptr) << "no process holds it";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE fresh = Create(kind, "Global\\Left");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "made anew";
    CloseHandle(fresh);
  }
  CloseHandle(ready);
}

}  // namespace
}  // namespace vqxtest
