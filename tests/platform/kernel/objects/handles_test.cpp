/*
 * Tests the table that maps handle values to reference-counted kernel objects. A Probe goes in
 * through InsertHandle, is reached through LookupHandle or the Windows handle calls, and reports
 * through a caller's flag when its last reference goes, so a test can tell closing a handle from
 * destroying the object. Open-handle counts are compared with a baseline taken at the start of a
 * test, because the table is shared by the whole process. Failure checks mostly clear the last
 * error first, so that the code they read comes from the call under test.
 */
#include "platform/kernel/handles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "platform/base/error.h"
#include "platform/kernel/processes.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/waits.h"

namespace {

using platform::KernelObject;
using platform::ObjectKind;

// An object that tells when it is destroyed.
class Probe : public KernelObject {
 public:
  // The kind defaults to Event, which is why most lookups below ask for ObjectKind::Event.
  explicit Probe(bool* destroyed, ObjectKind kind = ObjectKind::Event) : KernelObject(kind), destroyed_(destroyed) {}
  ~Probe() override { *destroyed_ = true; }

 private:
  // Borrowed, not owned. The destructor writes through it, so the flag must outlive the last
  // reference to the object, not just the handle.
  bool* destroyed_;
};

// Turns a plain number into a handle value that no InsertHandle call returned.
HANDLE Made(uintptr_t value) { return reinterpret_cast<HANDLE>(value); }

TEST(HandleTable, HandlesAreMultiplesOfFourAndNameTheirObjectUntilClosed) {
  const size_t before = platform::OpenHandleCount();
  bool destroyed = false;
  HANDLE handle = platform::InsertHandle(std::make_shared<Probe>(&destroyed));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(handle) % 4, 0u);
  EXPECT_EQ(platform::OpenHandleCount(), before + 1);
  // The shared_ptr returned here is a temporary that dies with this statement, so it does not
  // delay the destruction checked after CloseHandle below.
  EXPECT_NE(platform::LookupHandle(handle, ObjectKind::Event), nullptr);

  SetLastError(0);
  EXPECT_EQ(platform::LookupHandle(handle, ObjectKind::File), nullptr) << "wrong kind";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  EXPECT_TRUE(CloseHandle(handle));
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(platform::OpenHandleCount(), before);
  EXPECT_EQ(platform::LookupHandle(handle, ObjectKind::Event), nullptr);
}

TEST(HandleTable, MisusedHandlesAreRefused) {
  bool destroyed = false;
  HANDLE handle = platform::InsertHandle(std::make_shared<Probe>(&destroyed));
  ASSERT_TRUE(CloseHandle(handle));
  // The value stays refused while new handles are made.
  std::vector<HANDLE> others;
  // A fixed array keeps the address of each flag stable while the Probes hold pointers into it.
  bool othersDestroyed[300] = {};
  for (bool& flag : othersDestroyed) others.push_back(platform::InsertHandle(std::make_shared<Probe>(&flag)));
  // A closed handle, null, two values that are not multiples of four, one that needs more than 32
  // bits, and 0x7FFFFFF0, which is a multiple of four and so cannot be refused for its alignment.
  const HANDLE misused[] = {handle, nullptr, Made(3), Made(6), Made(uintptr_t{1} << 40), Made(0x7FFFFFF0)};
  for (HANDLE bad : misused) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(bad)) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << bad;
  }
  // These closes show that the refused ones left the live handles alone. They must also run before
  // othersDestroyed goes out of scope, since each Probe writes its flag when it dies.
  for (HANDLE other : others) EXPECT_TRUE(CloseHandle(other));
}

TEST(HandleTable, PseudoHandlesCloseWithoutEffect) {
  // As unsigned values, -1 and -2 leave 3 and 2 when divided by four, so they cannot coincide with
  // a table handle, which is a multiple of four.
  EXPECT_EQ(GetCurrentProcess(), Made(static_cast<uintptr_t>(-1)));
  EXPECT_EQ(GetCurrentThread(), Made(static_cast<uintptr_t>(-2)));
  const size_t before = platform::OpenHandleCount();
  EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
  EXPECT_TRUE(CloseHandle(GetCurrentThread()));
  EXPECT_EQ(platform::OpenHandleCount(), before);
}

TEST(HandleTable, ObjectOutlivesItsHandleWhileInUse) {
  bool destroyed = false;
  HANDLE handle = platform::InsertHandle(std::make_shared<Probe>(&destroyed));
  // This second reference is what keeps the Probe alive once the table has dropped its own.
  std::shared_ptr<KernelObject> inUse = platform::LookupHandle(handle, ObjectKind::Event);
  ASSERT_TRUE(CloseHandle(handle));
  EXPECT_FALSE(destroyed);
  inUse.reset();
  EXPECT_TRUE(destroyed);
}

TEST(HandleTable, DuplicateNamesTheSameObject) {
  bool destroyed = false;
  HANDLE original = platform::InsertHandle(std::make_shared<Probe>(&destroyed));
  HANDLE copy = nullptr;
  ASSERT_TRUE(
      DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_NE(copy, original);
  // Comparing shared_ptrs compares the addresses they hold, so equality means one object and not
  // two alike.
  EXPECT_EQ(platform::LookupHandle(copy, ObjectKind::Event), platform::LookupHandle(original, ObjectKind::Event));
  ASSERT_TRUE(CloseHandle(original));
  EXPECT_FALSE(destroyed) << "the duplicate keeps the object";

  // DUPLICATE_CLOSE_SOURCE moves the object to a new handle.
  HANDLE moved = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), copy, GetCurrentProcess(), &moved, 0, FALSE,
                              DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS));
  // The duplication above already closed copy, so a further close must fail and leave the object
  // to moved.
  EXPECT_FALSE(CloseHandle(copy));
  EXPECT_FALSE(destroyed);
  ASSERT_TRUE(CloseHandle(moved));
  EXPECT_TRUE(destroyed);
}

TEST(HandleTable, DuplicateRefusesWhatItCannotDo) {
  bool destroyed = false;
  HANDLE handle = platform::InsertHandle(std::make_shared<Probe>(&destroyed));
  // Starts as a non-null value so that the null check in the loop proves that the failing call
  // wrote the output. The first case shows this; after it copy is null already.
  HANDLE copy = Made(4444);
  // Each row spoils one argument: the source process, the target process, then the source handle.
  struct Case {
    HANDLE sourceProcess, source, targetProcess;
    DWORD error;
  } cases[] = {
      {Made(0x100000), handle, GetCurrentProcess(), ERROR_INVALID_HANDLE},
      {GetCurrentProcess(), handle, nullptr, ERROR_INVALID_HANDLE},
      {GetCurrentProcess(), Made(0x100000), GetCurrentProcess(), ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(DuplicateHandle(c.sourceProcess, c.source, c.targetProcess, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(copy, nullptr);
  }
  EXPECT_FALSE(destroyed);
  ASSERT_TRUE(CloseHandle(handle));
}

TEST(HandleTable, DuplicatesOfThePseudoHandlesAreRealHandles) {
  HANDLE process = nullptr;
  // DUPLICATE_CLOSE_SOURCE with a pseudo handle as source must still succeed, although there is no
  // table entry to close.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &process, 0, FALSE,
                              DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(process) % 4, 0u);
  EXPECT_EQ(GetProcessId(process), GetCurrentProcessId());
  EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "this process runs";

  // The duplicate names the thread that made it, from any thread, and is
  // signalled when that thread ends.
  HANDLE thread = nullptr;
  DWORD id = 0;
  BOOL duplicated = FALSE;
  // GetCurrentThread means whichever thread uses it, so the duplication has to run inside the
  // worker for the result to name the worker.
  std::thread worker([&] {
    id = GetCurrentThreadId();
    duplicated = DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0, FALSE, 0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the thread runs";
  });
  // The join orders the worker's writes to thread, id and duplicated before the reads below, and
  // makes sure that the thread has ended before its handle is polled.
  worker.join();
  ASSERT_TRUE(duplicated);
  EXPECT_NE(GetThreadId(thread), GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(thread), id);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "the thread has ended";
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_TRUE(CloseHandle(process));
}

TEST(HandleTable, FlagsBelongToTheHandleAndProtectItFromClosing) {
  bool destroyed = false;
  HANDLE handle = platform::InsertHandle(std::make_shared<Probe>(&destroyed));
  DWORD flags = 99;
  ASSERT_TRUE(GetHandleInformation(handle, &flags));
  EXPECT_EQ(flags, 0u) << "a new handle has none";
  // The mask chooses the bits to change and the last argument gives their values. INHERIT is in
  // the mask but not in the values, so it is cleared; 0x100 is outside the mask, so it is ignored.
  // With INHERIT as 1 and PROTECT as 2, 0x102 & 3 leaves 2.
  ASSERT_TRUE(SetHandleInformation(handle, HANDLE_FLAG_INHERIT | HANDLE_FLAG_PROTECT_FROM_CLOSE,
                                   HANDLE_FLAG_PROTECT_FROM_CLOSE | 0x100));
  ASSERT_TRUE(GetHandleInformation(handle, &flags));
  EXPECT_EQ(flags, static_cast<DWORD>(HANDLE_FLAG_PROTECT_FROM_CLOSE)) << "unknown bits are not kept";

  SetLastError(0);
  EXPECT_FALSE(CloseHandle(handle));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_NE(platform::LookupHandle(handle, ObjectKind::Event), nullptr) << "still open";

  // A duplicate has flags of its own; a protected source stays open.
  HANDLE copy = nullptr;
  // TRUE asks for an inheritable duplicate, which is where its INHERIT flag comes from. The
  // protection of the source is not copied, and it does not make the call fail.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                              DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
  ASSERT_TRUE(GetHandleInformation(copy, &flags));
  EXPECT_EQ(flags, static_cast<DWORD>(HANDLE_FLAG_INHERIT));
  EXPECT_NE(platform::LookupHandle(handle, ObjectKind::Event), nullptr);
  ASSERT_TRUE(SetHandleInformation(copy, HANDLE_FLAG_PROTECT_FROM_CLOSE, HANDLE_FLAG_PROTECT_FROM_CLOSE));
  ASSERT_TRUE(GetHandleInformation(copy, &flags));
  EXPECT_EQ(flags, static_cast<DWORD>(HANDLE_FLAG_INHERIT | HANDLE_FLAG_PROTECT_FROM_CLOSE)) << "outside the mask";

  // Protection must be lifted before either handle can be closed. The object dies with the second
  // of the two.
  for (HANDLE h : {handle, copy}) {
    ASSERT_TRUE(SetHandleInformation(h, HANDLE_FLAG_PROTECT_FROM_CLOSE, 0));
    EXPECT_TRUE(CloseHandle(h));
  }
  EXPECT_TRUE(destroyed);

  // Closed, pseudo and null handles have no flags.
  for (HANDLE bad : {handle, GetCurrentProcess(), static_cast<HANDLE>(nullptr)}) {
    SetLastError(0);
    EXPECT_FALSE(GetHandleInformation(bad, &flags)) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << bad;
    SetLastError(0);
    EXPECT_FALSE(SetHandleInformation(bad, HANDLE_FLAG_INHERIT, 0)) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << bad;
  }
  HANDLE open = platform::InsertHandle(std::make_shared<Probe>(&destroyed));
  SetLastError(0);
  EXPECT_FALSE(GetHandleInformation(open, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(CloseHandle(open));
}

TEST(HandleTable, ManyThreadsOpenAndCloseTogether) {
  const size_t before = platform::OpenHandleCount();
  std::vector<std::thread> threads;
  // One slot for each thread, so the counters need no lock. The lambda takes t by value because
  // the loop changes it while the threads run.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 2000; ++i) {
        bool destroyed = false;
        HANDLE handle = platform::InsertHandle(std::make_shared<Probe>(&destroyed, ObjectKind::Mutex));
        const bool found = platform::LookupHandle(handle, ObjectKind::Mutex) != nullptr;
        // The flag lives for one round, so the close has to destroy the Probe before returning. A
        // destruction put off or done by another thread would count as a failure here.
        if (!found || !CloseHandle(handle) || !destroyed) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
  EXPECT_EQ(platform::OpenHandleCount(), before);
}

}  // namespace
