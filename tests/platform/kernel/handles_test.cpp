/*
 * Exercises the process's handle table through insertion, lookup, closing and duplication. The
 * table shares ownership of its objects, so a Probe's flag shows the moment when the last
 * reference goes, be it a handle or a pointer from a lookup. Tests that count handles compare with
 * the count at their start, because the table is shared by the whole process.
 */
#include "platform/kernel/handles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "platform/base/error.h"

namespace {

using platform::KernelObject;
using platform::ObjectKind;

// An object that tells when it is destroyed.
class Probe : public KernelObject {
 public:
  // The flag is written by the destructor, so it must outlive every handle and pointer to the
  // probe.
  explicit Probe(bool* destroyed, ObjectKind kind = ObjectKind::Event) : KernelObject(kind), destroyed_(destroyed) {}
  ~Probe() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

HANDLE Made(uintptr_t value) { return reinterpret_cast<HANDLE>(value); }

TEST(HandleTable, HandlesAreMultiplesOfFourAndNameTheirObjectUntilClosed) {
  const size_t before = platform::OpenHandleCount();
  bool destroyed = false;
  HANDLE handle = platform::InsertHandle(std::make_shared<Probe>(&destroyed));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(handle) % 4, 0u);
  EXPECT_EQ(platform::OpenHandleCount(), before + 1);
  // The pointer returned by the lookup dies with this statement. Kept in a variable, it would hold
  // the probe alive past CloseHandle below.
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
  bool othersDestroyed[300] = {};
  for (bool& flag : othersDestroyed) others.push_back(platform::InsertHandle(std::make_shared<Probe>(&flag)));
  // In turn: a closed handle, null, two values that are not multiples of four, one whose low 32
  // bits are zero, so cutting it to 32 bits would make it null, and an aligned value that was not
  // handed out.
  const HANDLE misused[] = {handle, nullptr, Made(3), Made(6), Made(uintptr_t{1} << 40), Made(0x7FFFFFF0)};
  for (HANDLE bad : misused) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(bad)) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << bad;
  }
  for (HANDLE other : others) EXPECT_TRUE(CloseHandle(other));
}

// The pseudo handles are the constants -1 and -2 and take no table entry, so closing them succeeds
// and leaves the count alone. INVALID_HANDLE_VALUE is also -1, so closing it succeeds too.
TEST(HandleTable, PseudoHandlesCloseWithoutEffect) {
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
  // A second reference beside the table's: closing the handle drops one, and the reset drops the
  // last.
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
  EXPECT_EQ(platform::LookupHandle(copy, ObjectKind::Event), platform::LookupHandle(original, ObjectKind::Event));
  ASSERT_TRUE(CloseHandle(original));
  EXPECT_FALSE(destroyed) << "the duplicate keeps the object";

  // DUPLICATE_CLOSE_SOURCE moves the object to a new handle.
  HANDLE moved = nullptr;
  // The source is closed as part of the call, yet the object must survive the change, so the new
  // handle has to hold it before the old one lets go.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), copy, GetCurrentProcess(), &moved, 0, FALSE,
                              DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS));
  EXPECT_FALSE(CloseHandle(copy));
  EXPECT_FALSE(destroyed);
  ASSERT_TRUE(CloseHandle(moved));
  EXPECT_TRUE(destroyed);
}

TEST(HandleTable, DuplicateRefusesWhatItCannotDo) {
  bool destroyed = false;
  HANDLE handle = platform::InsertHandle(std::make_shared<Probe>(&destroyed));
  // Starts as a non-null value, so the null check in the first case shows that a refused call
  // clears the output.
  HANDLE copy = Made(4444);
  // The rows fail on an unknown source process, a null target process, an unknown source handle,
  // and a pseudo handle as the source, which is reported as not supported rather than invalid.
  struct Case {
    HANDLE sourceProcess, source, targetProcess;
    DWORD error;
  } cases[] = {
      {Made(0x100000), handle, GetCurrentProcess(), ERROR_INVALID_HANDLE},
      {GetCurrentProcess(), handle, nullptr, ERROR_INVALID_HANDLE},
      {GetCurrentProcess(), Made(0x100000), GetCurrentProcess(), ERROR_INVALID_HANDLE},
      {GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), ERROR_NOT_SUPPORTED},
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

TEST(HandleTable, ManyThreadsOpenAndCloseTogether) {
  const size_t before = platform::OpenHandleCount();
  std::vector<std::thread> threads;
  // One slot for each thread, so the counters need no lock; they are read after the joins.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 2000; ++i) {
        // Each round has its own flag, which must be set as soon as CloseHandle returns. That
        // holds because the pointer from the lookup is already gone by then.
        bool destroyed = false;
        HANDLE handle = platform::InsertHandle(std::make_shared<Probe>(&destroyed, ObjectKind::Mutex));
        const bool found = platform::LookupHandle(handle, ObjectKind::Mutex) != nullptr;
        if (!found || !CloseHandle(handle) || !destroyed) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
  EXPECT_EQ(platform::OpenHandleCount(), before);
}

}  // namespace
