/*
 * Checks that owning wrappers release what they hold exactly once, and that a selection into a
 * device context is undone before the selected object goes. The first tests use numbered handles
 * whose releases are counted in one shared map; the later ones use real kernel, file, memory,
 * library and GDI handles and ask the system whether they are still alive. Inner braces set the
 * end of the owners' lives, so checks after a closing brace see the state once the destructors
 * have run.
 */
#include "support/base/Owned.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/kernel/sync_objects.h"
#include "support/gdi/OwnedGdi.h"
#include "support/system/OwnedHandles.h"
#include "tests/support/file_fixture.h"

namespace {

using vqxtest::FileTest;

// Handles are numbers here; every release is counted by number, and a
// release sets a last error of its own.
std::map<int, int>& Releases() {
  // One map serves the traits and the tests alike and outlives each test, which is why SetUp has
  // to clear it.
  static std::map<int, int> releases;
  return releases;
}

// Gives Owned its two rules: which value means "holding nothing" and how a handle is released.
// Since 0 is the empty value, the tests number their handles from 1.
struct CountedTraits {
  using Handle = int;
  static Handle None() { return 0; }
  static void Release(Handle handle) {
    ++Releases()[handle];
    SetLastError(ERROR_INVALID_HANDLE);
  }
};
using Counted = Owned<CountedTraits>;

class OwnedTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    Releases().clear();
  }
};

TEST_F(OwnedTest, EachHandleIsReleasedOnceWhateverPathItTakes) {
  {
    Counted kept(1);
    Counted moved(2);
    Counted target(std::move(moved));
    EXPECT_FALSE(moved) << "a move leaves the source holding nothing";
    EXPECT_EQ(target.get(), 2);
    Counted assigned(3);
    // The target held 3, which must be released before 2 is taken over. Handle 2 has now passed
    // through three owners without a release.
    assigned = std::move(target);  // 3 goes now, 2 lives on in `assigned`
    EXPECT_EQ(Releases()[3], 1);
    EXPECT_EQ(Releases()[2], 0);
    assigned = std::move(assigned);
    EXPECT_EQ(assigned.get(), 2) << "a move onto itself keeps the handle";
    Counted replaced(4);
    // Resetting from 4 to 5 releases 4, but the second reset to 5 must not release 5, or the owner
    // would be left with a dead handle.
    replaced.reset(5);
    EXPECT_EQ(Releases()[4], 1);
    replaced.reset(5);
    EXPECT_EQ(Releases()[5], 0) << "resetting to the held handle keeps it";
    Counted given(6);
    EXPECT_EQ(given.release(), 6);
    EXPECT_FALSE(given);
    Counted filled(7);
    *filled.put() = 8;
    EXPECT_EQ(Releases()[7], 1) << "put releases what was held";
    Counted empty;
    EXPECT_FALSE(empty);
  }
  // Handles 3, 4 and 7 went inside the block; 1, 2, 5 and 8 go at its closing brace, when kept,
  // assigned, replaced and filled are destroyed.
  const std::map<int, int> expected = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {7, 1}, {8, 1}};
  std::map<int, int> released;
  // Indexing the map adds a zero entry for a handle that was merely asked about, so entries
  // without a release are left out of the comparison.
  for (const auto& [handle, count] : Releases())
    if (count) released[handle] = count;
  EXPECT_EQ(released, expected) << "6 was given away; nothing was released twice";
}

TEST_F(OwnedTest, AReleaseKeepsTheLastErrorOfTheFailure) {
  Counted held(1);
  // The counted release sets ERROR_INVALID_HANDLE, so finding ERROR_FILE_NOT_FOUND afterwards
  // shows that reset puts the earlier code back. Callers can thus clean up first and still report
  // why they failed.
  SetLastError(ERROR_FILE_NOT_FOUND);
  held.reset();
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Releases()[1], 1);
}

TEST_F(OwnedTest, AKernelHandleIsClosedAtTheEndOfItsOwner) {
  HANDLE handle = nullptr;
  {
    OwnedHandle event(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    handle = event.get();
    OwnedHandle moved(std::move(event));
    DWORD flags = 0;
    // GetHandleInformation succeeds only on an open handle, which makes it a probe that doesn't
    // change the handle.
    EXPECT_TRUE(GetHandleInformation(handle, &flags)) << "a move does not close";
  }
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(handle, &flags));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(handle)) << "closed already";
}

TEST_F(OwnedTest, AReleasedKernelHandleStaysOpenForTheCaller) {
  const size_t before = platform::OpenHandleCount();
  HANDLE handle = nullptr;
  {
    OwnedHandle event(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    handle = event.release();
  }
  // The owner is gone but its handle still counts as open; after release() closing it is up to the
  // caller, as the next line does.
  EXPECT_EQ(platform::OpenHandleCount(), before + 1);
  EXPECT_TRUE(CloseHandle(handle));
}

TEST_F(OwnedTest, AFailedCreationHoldsNothing) {
  const size_t before = platform::OpenHandleCount();
  {
    OwnedHandle event(OpenEvent(EVENT_ALL_ACCESS, FALSE, TEXT("NoSuchEvent")));
    EXPECT_FALSE(event);
    // CreateFile reports failure with INVALID_HANDLE_VALUE, not null as OpenEvent does, so file
    // handles need an owner type with a different empty value.
    OwnedFileHandle file(
        CreateFile(TEXT("C:\\missing\\file.txt"), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(file);
    EXPECT_EQ(file.get(), INVALID_HANDLE_VALUE);
    // Makes the small allocation on the next line fail, which it would hardly do by itself.
    platform::InjectMemoryFault(platform::MemoryFaultOp::Alloc);
    OwnedGlobal block(GlobalAlloc(GMEM_MOVEABLE, 16));
    EXPECT_FALSE(block);
    OwnedLibrary library(LoadLibrary(TEXT("nothere.dll")));
    EXPECT_FALSE(library);
    OwnedBitmap bitmap(CreateBitmap(-1, 1, 1, 1, nullptr));
    EXPECT_FALSE(bitmap);
    // Set after the last failing call, so that the check behind the brace sees only what the
    // destructors do to the error code.
    SetLastError(ERROR_MOD_NOT_FOUND);
  }
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << "nothing was released";
  EXPECT_EQ(platform::OpenHandleCount(), before);
}

TEST_F(OwnedTest, AFileHandleIsClosedSoTheFileCanBeDeleted) {
  PutFile("C:\\owned.txt", "x");
  {
    OwnedFileHandle file(CreateFile(TEXT("C:\\owned.txt"), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    EXPECT_FALSE(DeleteFile(TEXT("C:\\owned.txt"))) << "open without FILE_SHARE_DELETE";
  }
  EXPECT_TRUE(DeleteFile(TEXT("C:\\owned.txt")));
}

TEST_F(OwnedTest, GlobalMemoryIsFreedOnce) {
  const size_t before = platform::LiveGlobalBlockCount();
  HGLOBAL handle = nullptr;
  {
    OwnedGlobal block(GlobalAlloc(GMEM_MOVEABLE, 16));
    ASSERT_TRUE(block);
    handle = block.get();
    OwnedGlobal other;
    // Moving into an empty owner hands over the one block; the count stays one above the start,
    // with no copy and no early free.
    other = std::move(block);
    EXPECT_EQ(platform::LiveGlobalBlockCount(), before + 1);
  }
  EXPECT_EQ(platform::LiveGlobalBlockCount(), before);
  // GlobalFree returns null on success and the handle itself on failure.
  EXPECT_EQ(GlobalFree(handle), handle) << "freeing again fails";
}

TEST_F(OwnedTest, ALibraryLoadIsFreedOnce) {
  HMODULE module = nullptr;
  {
    OwnedLibrary library(LoadLibrary(TEXT("vqx_test_module.dll")));
    ASSERT_TRUE(library);
    module = library.get();
    // Loading a module again returns the same handle and raises its load count to two, so each
    // owner has one load to give back. A third FreeLibrary must then fail.
    OwnedLibrary second(LoadLibrary(TEXT("vqx_test_module.dll")));
    EXPECT_EQ(second.get(), module) << "one module, two loads";
  }
  EXPECT_FALSE(FreeLibrary(module)) << "both loads were freed, no more";
}

TEST_F(OwnedTest, GdiObjectsAreDeletedAtTheEndOfTheirOwners) {
  // The stock objects (a memory DC's first bitmap among them) are made on
  // first use.
  (void)DeleteDC(CreateCompatibleDC(nullptr));
  // The baseline is taken after the warm-up above; otherwise the stock objects would count as
  // leaked.
  const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  HGDIOBJ brushHandle = nullptr;
  HGDIOBJ dcHandle = nullptr;
  {
    OwnedBrush brush(CreateSolidBrush(RGB(1, 2, 3)));
    OwnedDC dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(brush);
    ASSERT_TRUE(dc);
    brushHandle = brush.get();
    dcHandle = dc.get();
    OwnedBrush moved(std::move(brush));
    EXPECT_EQ(GetObjectType(brushHandle), static_cast<DWORD>(OBJ_BRUSH));
  }
  // GetObjectType gives 0 for a handle that no longer names an object.
  EXPECT_EQ(GetObjectType(brushHandle), 0u);
  EXPECT_EQ(GetObjectType(dcHandle), 0u);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before);
}

TEST_F(OwnedTest, ASelectedBitmapIsDeselectedBeforeItsOwnerDeletesIt) {
  OwnedDC dc(CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  const HGDIOBJ original = GetCurrentObject(dc.get(), OBJ_BITMAP);
  HGDIOBJ bitmapHandle = nullptr;
  {
    OwnedBitmap bitmap(CreateBitmap(4, 4, 1, 1, nullptr));
    ASSERT_TRUE(bitmap);
    bitmapHandle = bitmap.get();
    // Must be declared after the bitmap: locals are destroyed in reverse order, so the selection
    // puts the original back before the bitmap's owner deletes it. The other way round the
    // deletion would fail, as the check below shows.
    SelectedObject selected(dc.get(), bitmap.get());
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected.previous(), original);
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), bitmapHandle);
    EXPECT_FALSE(DeleteObject(bitmap.get())) << "a selected bitmap cannot be deleted";
  }
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), original);
  EXPECT_EQ(GetObjectType(bitmapHandle), 0u) << "deselected first, then deleted";
}

TEST_F(OwnedTest, ASelectionPutsTheOldObjectBackOnceWhereverItMoves) {
  OwnedDC dc(CreateCompatibleDC(nullptr));
  OwnedBrush first(CreateSolidBrush(RGB(1, 0, 0)));
  OwnedBrush second(CreateSolidBrush(RGB(0, 1, 0)));
  const HGDIOBJ original = GetCurrentObject(dc.get(), OBJ_BRUSH);
  {
    // Selections nest like a stack: outer remembers the original brush and inner remembers first.
    // After the move, resetting moved brings back first, and outer brings back the original at the
    // closing brace.
    SelectedObject outer(dc.get(), first.get());
    SelectedObject moved;
    {
      SelectedObject inner(dc.get(), second.get());
      moved = std::move(inner);
      EXPECT_FALSE(inner);
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), second.get()) << "the moved-from selection puts nothing back";
    moved.reset();
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), first.get());
    moved.reset();
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), first.get()) << "a second reset does nothing";
  }
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), original);
}

TEST_F(OwnedTest, AFailedSelectionPutsNothingBack) {
  OwnedDC dc(CreateCompatibleDC(nullptr));
  OwnedBrush brush(CreateSolidBrush(RGB(1, 0, 0)));
  const HGDIOBJ original = GetCurrentObject(dc.get(), OBJ_BRUSH);
  {
    SelectedObject none(dc.get(), nullptr);
    EXPECT_FALSE(none);
    // A brush handle passed as a device context is a live GDI handle of the wrong kind, so the
    // selection fails without touching dc.
    SelectedObject badDc(reinterpret_cast<HDC>(brush.get()), brush.get());
    EXPECT_FALSE(badDc);
    EXPECT_EQ(badDc.previous(), nullptr);
  }
  EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), original);
  EXPECT_EQ(GetObjectType(brush.get()), static_cast<DWORD>(OBJ_BRUSH));
}

}  // namespace
