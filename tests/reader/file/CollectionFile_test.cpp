// Collection files: members extracted byte for byte (stored, gzip and raw
// deflate), damaged collections refused without a temporary file left
// behind, and collections opened through the file object.
#include "reader/file/CCollectionFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/files.h"
#include "reader/file/CVqFile.h"
#include "reader/spool/CollectionEntries.h"
#include "testing/CollectionBuilder.h"
#include "tests/reader/vqfile_fixture.h"

using namespace fixtures;

namespace vqxtest {
namespace {

const char kCollection[] = "C:\\jobs.vqc";

// Builds a spool job whose name and page count serve as its identity: the tests below tell which
// member was opened by comparing GetJobName and GetNumPages.
Bytes Member(const std::string& name, int pages) {
  TrailerContents trailer;
  trailer.jobName = name;
  return PagesJob({}, pages, trailer, {}, 600);
}

class CollectionTest : public VqFileTest {
 protected:
  HANDLE Collection(const Bytes& bytes) { return OpenBytes(bytes, kCollection); }
};

TEST_F(CollectionTest, MembersComeOutByteForByteInBothVersions) {
  const std::vector<Bytes> files = {Member("first", 2), Member("second", 3), Member("third", 1)};
  // Both versions get the same three members, so a difference in their location tables must not
  // show in the extracted bytes.
  for (const uint32_t version : {1u, 2u}) {
    std::vector<CollectionMember> members;
    // i % 3 gives the members codecs 0, 1 and 2, so one collection covers every way of storing a
    // member that is tested here.
    for (size_t i = 0; i < files.size(); ++i) members.push_back({files[i], static_cast<uint32_t>(i % 3), {}});
    // Only the middle member carries a page list. Its output must still equal files[1], so the
    // list may neither leak into the extracted file nor shift the member after it.
    members[1].deletedPages = std::vector<uint32_t>{0, 2};
    HANDLE handle = Collection(BuildCollection(version, members));
    EXPECT_EQ(CountCollectionEntries(handle), 3u);
    for (DWORD i = 0; i < 3; ++i) {
      char path[MAX_PATH];
      const int length = ExtractCollectionEntry(handle, i, path, nullptr);
      ASSERT_GT(length, 0) << version << " member " << i << Reports();
      // The result is the length of the path written, not the number of bytes extracted; 0 means
      // failure.
      EXPECT_EQ(length, static_cast<int>(std::string(path).size()));
      EXPECT_EQ(Contents(path), files[i]) << version << " member " << i;
    }
  }
  EXPECT_EQ(ReportCount(), 0u) << Reports();
}

TEST_F(CollectionTest, DamagedCollectionsExtractNothingAndLeaveNoTemporaryFile) {
  // Member 0 uses codec 2 and is the one whose location entry gets patched; member 1 is stored.
  // With two members, index 2 is the first one out of range.
  const Bytes good = BuildCollection(2, {{Member("a", 1), 2, {}}, {Member("b", 1), 0, {}}});
  const struct {
    const char* name;
    // 0 leaves the collection as built, so a case cannot patch offset 0 itself.
    size_t patchAt;
    uint32_t value;
    DWORD index;
  } cases[] = {
      {"index past the last member", 0, 0, 2},
      {"inflates to fewer bytes than recorded", CollectionLocationOffset(2, 0) + kLocation2Uncompressed, 100000, 0},
      {"inflates to more bytes than recorded", CollectionLocationOffset(2, 0) + kLocation2Uncompressed, 100, 0},
      {"compressed, recording no length", CollectionLocationOffset(2, 0) + kLocation2Uncompressed, 0, 0},
      {"compressed, storing no bytes", CollectionLocationOffset(2, 0) + kLocation2Stored, 0, 0},
      {"unknown codec", CollectionLocationOffset(2, 0) + kLocationLength, 9, 0},
      {"compressed data cut short", CollectionLocationOffset(2, 0) + kLocation2Stored, 40, 0},
      {"a count far beyond the table", 8, 0x7FFFFFFF, 0x7FFFFFF0},
  };
  // The two wrong lengths bracket the real one: the job inflates to fewer than 100000 bytes and to
  // more than 100. In the last case the index 0x7FFFFFF0 is below the patched count 0x7FFFFFFF, so
  // comparing index with count alone would let it through; the size of the table has to be
  // respected too.
  for (const auto& c : cases) {
    Bytes bytes = good;
    if (c.patchAt) PatchDword(bytes, c.patchAt, c.value);
    const std::vector<std::string> before = TempFiles();
    // Starts non-empty so that the check below proves a failure clears the path instead of leaving
    // the caller's old text in it.
    char path[MAX_PATH] = "stale";
    EXPECT_EQ(ExtractCollectionEntry(Collection(bytes), c.index, path, nullptr), 0) << c.name;
    EXPECT_STREQ(path, "") << c.name;
    EXPECT_EQ(TempFiles(), before) << c.name;
  }
}

TEST_F(CollectionTest, OtherVersionsHaveNoMembersAndDoNotOpen) {
  Bytes bytes = BuildCollection(1, {{Member("a", 1), 0, {}}});
  // The DWORD at offset 4 is the version; 3 is neither of the two that are read.
  PatchDword(bytes, 4, 3);
  EXPECT_EQ(CountCollectionEntries(Collection(bytes)), 0u);
  Put(bytes, kCollection);
  CVqFile file(FALSE, FALSE);
  // Starts at a value no result would give, to show that a failed Open still sets the count to 0.
  DWORD count = 99;
  EXPECT_FALSE(file.Open(kCollection, 0, 0, &count));
  EXPECT_EQ(count, 0u);
}

TEST_F(CollectionTest, AStoredMemberLongerThanTheCollectionIsCutAtItsEnd) {
  const Bytes member = Member("a", 1);
  Bytes bytes = BuildCollection(1, {{member, 0, {}}});
  // The recorded length becomes 1048576 bytes. Extraction still succeeds, but copies only up to
  // the end of the file: the member and the four bytes behind it.
  PatchDword(bytes, CollectionLocationOffset(1, 0) + kLocationLength, 0x100000);
  char path[MAX_PATH];
  ASSERT_GT(ExtractCollectionEntry(Collection(bytes), 0, path, nullptr), 0);
  Bytes expected = member;
  expected.insert(expected.end(), {0xFF, 0xFF, 0xFF, 0xFF});  // the "no page list" DWORD follows it
  EXPECT_EQ(Contents(path), expected);
}

TEST_F(CollectionTest, OpeningWithoutACountOpensMemberZeroFromATemporaryFile) {
  Put(BuildCollection(2, {{Member("zero", 2), 2, {}}, {Member("one", 4), 0, {}}}), kCollection);
  const std::vector<std::string> before = TempFiles();
  CVqFile file(FALSE, FALSE);
  // A null count asks for member 0 directly instead of for the collection, so the file object ends
  // up on the extracted copy.
  ASSERT_TRUE(file.Open(kCollection, 0, 0, nullptr)) << Reports();
  EXPECT_STREQ(file.GetJobName(), "zero");
  EXPECT_EQ(file.GetNumPages(1), 2);
  EXPECT_NE(std::string(file.GetFileName()), kCollection);
  EXPECT_EQ(TempFiles().size(), before.size() + 1);
  file.Close();
  // The third argument of Open was 0, yet the copy is removed: the caller never asked for it. A
  // member opened through OpenEntry with 0 stays instead.
  EXPECT_EQ(TempFiles(), before) << "the member's temporary file goes with the close";
  EXPECT_TRUE(Exists(kCollection));
}

TEST_F(CollectionTest, DeleteOnCloseNeverLosesTheOtherMembers) {
  for (const int members : {1, 2}) {
    std::vector<CollectionMember> list = {{Member("zero", 1), 0, {}}};
    if (members == 2) list.push_back({Member("one", 1), 0, {}});
    Put(BuildCollection(1, list), kCollection);
    CVqFile file(FALSE, FALSE);
    // The third argument asks for deletion on close. Only a collection whose single member was the
    // one opened may go; with two members it has to stay, or member one would be lost.
    ASSERT_TRUE(file.Open(kCollection, 0, 1, nullptr)) << Reports();
    EXPECT_STREQ(file.GetJobName(), "zero");
    file.Close();
    EXPECT_EQ(Exists(kCollection), members == 2) << members << " member(s)";
  }
}

TEST_F(CollectionTest, ACountedCollectionIsHeldAndItsMembersOpenedOneByOne) {
  Put(BuildCollection(2, {{Member("zero", 2), 2, {}}, {Member("one", 4), 1, {}}}), kCollection);
  CVqFile file(FALSE, FALSE);
  DWORD count = 0;
  // Passing a count makes Open succeed on the collection itself: it reports the members and keeps
  // the handle, without extracting any.
  ASSERT_TRUE(file.Open(kCollection, 0, 0, &count));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(file.GetToc(), nullptr) << "no member read yet";
  EXPECT_NE(file.GetFileHandle(), INVALID_HANDLE_VALUE);

  const std::vector<std::string> before = TempFiles();
  CCollectionFile collection;
  // Attach takes the open handle over from the file object, which is left without one. The same
  // object then receives each member that OpenEntry opens.
  ASSERT_TRUE(collection.Attach(&file));
  EXPECT_EQ(collection.GetCount(), 2u);
  EXPECT_STREQ(collection.GetPath(), kCollection);
  EXPECT_EQ(file.GetFileHandle(), INVALID_HANDLE_VALUE);

  ASSERT_TRUE(collection.OpenEntry(1, 0, 0)) << Reports();
  EXPECT_STREQ(file.GetJobName(), "one");
  EXPECT_EQ(file.GetNumPages(1), 4);
  // The name is copied before Close, so the check afterwards does not depend on what a closed
  // object reports.
  const std::string kept = file.GetFileName();
  file.Close();
  EXPECT_TRUE(Exists(kept)) << "without delete-on-close the member stays";

  ASSERT_TRUE(collection.OpenEntry(0, 0, 1));
  EXPECT_STREQ(file.GetJobName(), "zero");
  const std::string deleted = file.GetFileName();
  file.Close();
  EXPECT_FALSE(Exists(deleted));
  EXPECT_FALSE(collection.OpenEntry(2, 0, 0));
  EXPECT_EQ(TempFiles().size(), before.size() + 1) << "only the member kept on purpose";
}

TEST_F(CollectionTest, AMemberThatIsNoSpoolFileFailsToOpenWithNothingLeft) {
  // Member one is eight stored bytes, so extracting it works and the failure comes only when the
  // result is opened as a spool file.
  Put(BuildCollection(1, {{Member("zero", 1), 0, {}}, {Bytes{'N', 'O', 'P', 'E', 1, 2, 3, 4}, 0, {}}}), kCollection);
  CVqFile file(FALSE, FALSE);
  DWORD count = 0;
  ASSERT_TRUE(file.Open(kCollection, 0, 0, &count));
  CCollectionFile collection;
  ASSERT_TRUE(collection.Attach(&file));
  const std::vector<std::string> before = TempFiles();
  EXPECT_FALSE(collection.OpenEntry(1, 0, 0));
  EXPECT_TRUE(Reported("the file signature is incorrect")) << Reports();
  // Delete-on-close was not requested, but a member that fails to open must still take its
  // extracted file with it.
  EXPECT_EQ(TempFiles(), before);
}

TEST_F(CollectionTest, AMemberThatCannotBeExtractedFailsTheOpen) {
  Bytes bytes = BuildCollection(2, {{Member("zero", 1), 2, {}}});
  // The codec 2 member now claims 12 bytes and inflates to more, so extraction itself fails,
  // before any spool file is opened.
  PatchDword(bytes, CollectionLocationOffset(2, 0) + kLocation2Uncompressed, 12);
  Put(bytes, kCollection);
  CVqFile file(FALSE, FALSE);
  EXPECT_FALSE(file.Open(kCollection, 0, 0, nullptr));
  EXPECT_TRUE(Reported("could not extract file")) << Reports();
  EXPECT_TRUE(Exists(kCollection));

  // A member opened by its index says so as well, once.
  Bytes far = BuildCollection(1, {{Member("zero", 1), 0, {}}, {Member("one", 1), 0, {}}});
  // Only the first DWORD of member one's location entry is changed, so member zero must remain
  // usable.
  PatchDword(far, CollectionLocationOffset(1, 1), 0x7FFF0000);
  Put(far, kCollection);
  DWORD count = 0;
  ASSERT_TRUE(file.Open(kCollection, 0, 0, &count));
  CCollectionFile collection;
  ASSERT_TRUE(collection.Attach(&file));
  // The failed Open above has already reported, so the test counts from here to show that
  // OpenEntry adds exactly one report.
  const size_t before = ReportCount();
  EXPECT_FALSE(collection.OpenEntry(1, 0, 0));
  EXPECT_EQ(ReportCount(), before + 1) << Reports();
  EXPECT_TRUE(collection.OpenEntry(0, 0, 1)) << "the other member opens";
}

TEST_F(CollectionTest, ACollectionInsideACollectionIsRefused) {
  const Bytes inner = BuildCollection(1, {{Member("inner", 1), 0, {}}});
  // Three levels deep: the file holds a collection, which holds inner, which holds the job.
  // Opening must stop at the first nested collection and remove what it had extracted by then.
  Put(BuildCollection(1, {{BuildCollection(1, {{inner, 0, {}}}), 0, {}}}), kCollection);
  const std::vector<std::string> before = TempFiles();
  CVqFile file(FALSE, FALSE);
  EXPECT_FALSE(file.Open(kCollection, 0, 0, nullptr));
  EXPECT_TRUE(Reported("a collection holds another collection")) << Reports();
  EXPECT_EQ(TempFiles(), before);
}

}  // namespace
}  // namespace vqxtest
