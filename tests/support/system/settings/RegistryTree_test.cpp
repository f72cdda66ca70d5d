/*
 * Checks renaming, copying, moving and deleting of registry trees and values below one parent key.
 * A test builds an old tree with the fixture's helpers, runs one operation and then reads the
 * registry to see what became of both the old and the new place. Faults injected at a single key
 * make a write or a delete fail halfway, to show that the old tree outlives an operation that
 * could not be completed. The parent key is opened on first use, so a test can choose the Windows
 * version before that.
 */
#include "support/system/settings/RegistryTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/registry/registry.h"
#include "support/system/settings/CRegistryKey.h"
#include "tests/support/registry_fixture.h"

namespace {

using vqxtest::RegistryTest;
using vqxtest::T;
using Names = std::vector<std::string>;

const char kParent[] = "Software\\Tree";

class RegistryTreeTest : public RegistryTest {
 protected:
  // Old\a=1, Old\s="text", Old\Sub\b=2, Old\Sub\Deep\c=3.
  void PutOldTree() const {
    PutDword(HKEY_CURRENT_USER, Path("Old"), "a", 1);
    PutString(HKEY_CURRENT_USER, Path("Old"), "s", "text");
    PutDword(HKEY_CURRENT_USER, Path("Old\\Sub"), "b", 2);
    PutDword(HKEY_CURRENT_USER, Path("Old\\Sub\\Deep"), "c", 3);
  }
  static std::string Path(const std::string& below) { return std::string(kParent) + "\\" + below; }
  // The parent key, open.
  HKEY Parent() {
    // PutKey comes before OpenForWrite so that there is a key to open. Later calls return the same
    // handle, which parent_ holds for the length of the test.
    if (!parent_.GetHandle()) {
      PutKey(HKEY_CURRENT_USER, kParent);
      EXPECT_TRUE(parent_.OpenForWrite(HKEY_CURRENT_USER, TEXT("%s"), T(kParent).c_str()));
    }
    return parent_.GetHandle();
  }
  int Rename(const char* from, const char* to) { return RenameRegistryKey(Parent(), T(from).c_str(), T(to).c_str()); }

  CRegistryKey parent_;
};

TEST_F(RegistryTreeTest, RenameMovesTheWholeTree) {
  PutOldTree();
  // A key left over at the new path. The rename has to clear it before copying, or Stale would end
  // up among the renamed keys.
  PutDword(HKEY_CURRENT_USER, Path("New\\Stale"), "x", 9);
  EXPECT_EQ(Rename("Old", "New"), 1);
  EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, Path("Old")));
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, Path("New")), (Names{"a", "s"}));
  EXPECT_EQ(StringOf(HKEY_CURRENT_USER, Path("New"), "s"), "text");
  EXPECT_EQ(SubKeyNames(HKEY_CURRENT_USER, Path("New")), (Names{"Sub"})) << "the old new key is replaced";
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, Path("New\\Sub\\Deep"), "c"));
}

TEST_F(RegistryTreeTest, ATreeWithoutValuesIsCopiedButNotMoved) {
  PutKey(HKEY_CURRENT_USER, Path("Old\\Empty"));
  // With no value anywhere in the tree the rename reports 0 although the keys were copied. The old
  // tree stays, so a caller that sees 0 may find both trees in the registry.
  EXPECT_EQ(Rename("Old", "New"), 0);
  EXPECT_TRUE(HasKey(HKEY_CURRENT_USER, Path("Old\\Empty")));
  EXPECT_TRUE(HasKey(HKEY_CURRENT_USER, Path("New\\Empty")));
  EXPECT_EQ(Rename("Missing", "New"), 0);
}

TEST_F(RegistryTreeTest, RenamesOntoItselfOrIntoItselfAreRefused) {
  PutOldTree();
  // Key names ignore case, so old is Old itself. The second target lies inside its source. In the
  // third, clearing Old for the new tree would delete the source below it. The doubled backslash
  // in the last is just another spelling of the same key.
  const struct {
    const char* from;
    const char* to;
  } cases[] = {{"Old", "old"}, {"Old", "OLD\\Sub\\Copy"}, {"Old\\Sub", "Old"}, {"Old\\Sub", "old\\\\sub"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Rename(c.from, c.to), 0) << c.from << " -> " << c.to;
    EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, Path("Old")), (Names{"a", "s"})) << c.from << " -> " << c.to;
    EXPECT_EQ(SubKeyNames(HKEY_CURRENT_USER, Path("Old\\Sub")), (Names{"Deep"})) << c.from << " -> " << c.to;
  }
  // This one has to come last, since it succeeds and takes Old away from the cases above.
  EXPECT_EQ(Rename("Old", "Older"), 1) << "a name that merely starts the same is another key";
}

TEST_F(RegistryTreeTest, AnIncompleteCopyKeepsTheOldTree) {
  PutOldTree();
  PutKey(HKEY_CURRENT_USER, Path("New\\Sub\\Deep"));
  // The value c belongs in the faulty key, so the copy cannot be whole. The old tree may only be
  // deleted after a complete copy, or c would be lost.
  platform::InjectRegistryFault(HKEY_CURRENT_USER, platform::Utf16FromUtf8(Path("New\\Sub\\Deep")),
                                platform::RegistryFault::Write);
  EXPECT_EQ(Rename("Old", "New"), 0);
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, Path("Old\\Sub\\Deep"), "c"));
}

// The old tree at the new path used to stay where it could not be deleted,
// and the copy was mixed into it and reported as a rename.
TEST_F(RegistryTreeTest, ANewPathThatCannotBeClearedKeepsTheOldTree) {
  PutOldTree();
  PutDword(HKEY_CURRENT_USER, Path("New\\Stale"), "x", 9);
  platform::InjectRegistryFault(HKEY_CURRENT_USER, platform::Utf16FromUtf8(Path("New\\Stale")),
                                platform::RegistryFault::Delete);
  EXPECT_EQ(Rename("Old", "New"), 0);
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, Path("Old")), (Names{"a", "s"}));
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, Path("Old\\Sub\\Deep"), "c"));
  // Nothing of the old tree may have been written here: the rename gives up before it copies, and
  // Stale is all that is left.
  EXPECT_TRUE(ValueNames(HKEY_CURRENT_USER, Path("New")).empty());
  EXPECT_EQ(SubKeyNames(HKEY_CURRENT_USER, Path("New")), (Names{"Stale"}));
}

TEST_F(RegistryTreeTest, DeleteTreeStopsAtAKeyThatCannotGo) {
  PutOldTree();
  platform::InjectRegistryFault(HKEY_CURRENT_USER, platform::Utf16FromUtf8(Path("Old\\Sub\\Deep")),
                                platform::RegistryFault::Delete);
  EXPECT_FALSE(DeleteRegKeyTree(Parent(), TEXT("Old")));
  // Deep cannot be deleted, so neither can Sub or Old above it. That a is still there shows that
  // Old's own values are not dropped when a key below it refuses to go.
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, Path("Old"), "a"));
  EXPECT_TRUE(HasKey(HKEY_CURRENT_USER, Path("Old\\Sub\\Deep")));
  platform::ClearRegistryFaults();
  EXPECT_TRUE(DeleteRegKeyTree(Parent(), TEXT("Old")));
  EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, Path("Old")));
  // The tree went with the call before, and deleting a missing key counts as a failure.
  EXPECT_FALSE(DeleteRegKeyTree(Parent(), TEXT("Old")));
  EXPECT_FALSE(DeleteRegKeyTree(Parent(), TEXT(""))) << "never the parent itself";
}

TEST_F(RegistryTreeTest, Windows9xDeletesATreeInOneCall) {
  // On Windows 9x RegDeleteKey takes the subkeys along, while on NT it fails for a key that has
  // any.
  UseWindows("win98");
  PutOldTree();
  EXPECT_TRUE(DeleteRegKeyTree(Parent(), TEXT("Old")));
  EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, Path("Old")));
}

TEST_F(RegistryTreeTest, ValuesCopyMoveAndRename) {
  PutOldTree();
  CRegistryKey from, to;
  ASSERT_TRUE(from.OpenForWrite(HKEY_CURRENT_USER, TEXT("%s"), T(Path("Old")).c_str()));
  ASSERT_TRUE(to.Create(HKEY_CURRENT_USER, TEXT("%s"), T(Path("Copy")).c_str()));
  // The result counts values, not keys: a and s make 2. With recursion b and c join them for 4,
  // and the two values already in Copy are written and counted again.
  EXPECT_EQ(CopyRegistryTree(from, to, false), 2);
  EXPECT_EQ(SubKeyNames(HKEY_CURRENT_USER, Path("Copy")), Names{}) << "without recursion";
  EXPECT_EQ(CopyRegistryTree(from, to, true), 4);

  // The same object is pointed at another key; from here on the moves go to Moved.
  ASSERT_TRUE(to.Create(HKEY_CURRENT_USER, TEXT("%s"), T(Path("Moved")).c_str()));
  EXPECT_EQ(MoveRegistryValue(from, TEXT("s"), to), 1);
  EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, Path("Old"), "s"));
  EXPECT_EQ(StringOf(HKEY_CURRENT_USER, Path("Moved"), "s"), "text");
  EXPECT_EQ(MoveRegistryValue(from, TEXT("missing"), to), 0);
  EXPECT_EQ(MoveRegistryValue(to, TEXT("s"), to), 0) << "within one object the value would be lost";
  EXPECT_EQ(StringOf(HKEY_CURRENT_USER, Path("Moved"), "s"), "text");

  EXPECT_EQ(RenameRegistryValue(to, TEXT("s"), TEXT("t")), 1);
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, Path("Moved")), Names{"t"});
  // Value names ignore case, so writing T and then deleting t would delete the value just written.
  EXPECT_EQ(RenameRegistryValue(to, TEXT("t"), TEXT("T")), 0) << "the same name without case";
  EXPECT_EQ(StringOf(HKEY_CURRENT_USER, Path("Moved"), "t"), "text");
}

}  // namespace
