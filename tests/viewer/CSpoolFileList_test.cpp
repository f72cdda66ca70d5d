// The job document: spool files and collections opened through the reader
// library of the test machine's driver folder, the three page numberings,
// deleted pages and files, fonts and embedded face names.
#include "viewer/CSpoolFileList.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "formats/spool/SpoolFormat.h"
#include "platform/kernel/paths.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"
#include "support/system/CDll.h"
#include "testing/CollectionBuilder.h"
#include "testing/SpoolBuilder.h"
#include "tests/viewer/reader_fixture.h"
#include "viewer/ReaderTable.h"

namespace {

using fixtures::Bytes;

uint32_t ReadU32(const Bytes& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void PatchU32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

struct JobPage {
  bool blank = false;
  uint16_t paperId = 1;
  uint8_t orientation = 1;
};

// A job of the given pages at `resolution` dpi, with the fonts of the given
// heights (device units) as objects and the face-name pairs in its trailer.
Bytes Job(const std::string& name, const std::vector<JobPage>& pages, uint16_t resolution = 300,
          const std::vector<int32_t>& fontHeights = {},
          const std::vector<std::pair<std::string, std::string>>& faceNames = {}) {
  fixtures::JobOptions options;
  options.resolution = resolution;
  fixtures::SpoolBuilder builder(options);
  builder.StartDoc();
  for (int32_t height : fontHeights) {
    fixtures::FontRecord font;
    font.height = height;
    (void)builder.Font(font);
  }
  for (const JobPage& page : pages) {
    fixtures::PageSetup setup;
    setup.paperId = page.paperId;
    setup.orientation = page.orientation;
    if (page.blank) {
      builder.BlankPage(setup);
      continue;
    }
    builder.StartPage(setup);
    builder.FillRect(0xF0, {100, 100, 200, 200});
    builder.EndPage({100, 100, 200, 200});
  }
  builder.EndDoc();
  fixtures::TrailerContents trailer;
  trailer.jobName = name;
  if (!faceNames.empty()) trailer.embFaceNames.push_back(faceNames);
  return builder.Finish(trailer);
}

Bytes Job(const std::string& name, int pages) { return Job(name, std::vector<JobPage>(static_cast<size_t>(pages))); }

class JobDocumentTest : public vqxtest::ReaderLibraryTest {
 protected:
  void SetUp() override {
    ReaderLibraryTest::SetUp();
    char temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    tempFolder_ = temp;
  }

  // Writes `bytes` as C:\<name> and opens it into `document`.
  int Open(CSpoolFileList& document, const std::string& name, const Bytes& bytes, int deleteFile = 0,
           DWORD* magic = nullptr) {
    WriteMachineFile("C:\\" + name, bytes);
    return document.OpenFile(("C:\\" + name).c_str(), 1, deleteFile, magic);
  }

  // The files in the machine's temporary folder.
  std::set<std::string> TempFiles() const { return FilesIn(tempFolder_); }

  std::string tempFolder_;
};

// A document of a file with four pages (raw page 1 deleted, raw page 2 on
// landscape A4, raw page 3 blank) and one of two pages: the document's,
// the visible and the raw numbers agree with each other.
TEST_F(JobDocumentTest, NumbersPagesThroughTheDocumentAroundDeletedPages) {
  InstallReader();
  CSpoolFileList document;
  ASSERT_EQ(Open(document, "a.spl", Job("A", {{}, {}, {false, 9, 2}, {true}})), 1) << Reports();
  ASSERT_EQ(Open(document, "b.spl", Job("B", 2)), 1) << Reports();
  CSpoolFile* a = document.GetFile(0);
  CSpoolFile* b = document.GetFile(1);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(document.GetFile(2), nullptr);
  EXPECT_EQ(document.GetFile(-1), nullptr);
  EXPECT_STREQ(a->GetJobName().GetString(), "A");
  EXPECT_EQ(document.GetFirstHandle(), a->GetHandle());
  EXPECT_EQ(document.HasDeletions(), 0);
  ASSERT_EQ(a->DeletePage(1), 1);
  EXPECT_EQ(document.HasDeletions(), 1);
  EXPECT_EQ(a->GetDeletedPageCount(), 1);
  EXPECT_EQ(document.GetPageCount(0), 5);
  EXPECT_EQ(document.GetPageCount(1), 6);

  const struct {
    int page, all;
    CSpoolFile* file;
    int raw;
  } located[] = {
      {0, 0, a, 0}, {1, 0, a, 2}, {2, 0, a, 3}, {3, 0, b, 0},        {4, 0, b, 1},         {5, 0, nullptr, -1},
      {1, 1, a, 1}, {3, 1, a, 3}, {4, 1, b, 0}, {6, 1, nullptr, -1}, {-1, 0, nullptr, -1},
  };
  for (const auto& c : located) {
    CPageRef ref{b, 7};
    EXPECT_EQ(document.LocatePage(c.page, c.all, &ref), c.file ? 1 : 0) << c.page << " all " << c.all;
    EXPECT_EQ(ref.file, c.file) << c.page << " all " << c.all;
    EXPECT_EQ(ref.page, c.raw) << c.page << " all " << c.all;
  }

  const struct { int visible, raw; } numbering[] = {{0, 0}, {1, 2}, {2, 3}};
  for (const auto& c : numbering) {
    EXPECT_EQ(a->VisibleToRaw(c.visible, 0), c.raw);
    EXPECT_EQ(a->RawToVisible(c.raw, 0), c.visible);
  }
  EXPECT_EQ(a->VisibleToRaw(3, 0), -1) << "no fourth visible page: not a real page number";
  EXPECT_EQ(a->VisibleToRaw(-1, 0), -1);
  EXPECT_EQ(a->RawToVisible(1, 0), -1) << "deleted";
  EXPECT_EQ(a->RawToVisible(4, 0), -1) << "beyond the file";
  EXPECT_EQ(a->VisibleToRaw(1, 1), 1);
  EXPECT_EQ(a->RawToVisible(1, 1), 1);

  // Page properties are asked by visible number.
  EXPECT_EQ(a->GetOrientation(1, 0), 2);
  EXPECT_EQ(a->GetOrientation(1, 1), 1);
  short paper = 0;
  int size[2] = {};
  a->GetPaperSize(1, 0, &paper, size);
  EXPECT_EQ(paper, 9);
  EXPECT_GT(size[0], 0);
  EXPECT_EQ(a->IsBlankPage(2, 0), 1);
  EXPECT_EQ(a->IsBlankPage(2, 1), 0);
  EXPECT_EQ(a->GetResolution(), 300);

  document.UndeleteAll();
  EXPECT_EQ(document.HasDeletions(), 0);
  EXPECT_EQ(document.GetPageCount(0), 6);
  EXPECT_EQ(Reports(), "");
}

// A file whose every page is deleted counts as a deleted file.
TEST_F(JobDocumentTest, FilesWithEveryPageDeletedAreSkippedUnlessAllAreCounted) {
  InstallReader();
  CSpoolFileList document;
  ASSERT_EQ(Open(document, "a.spl", Job("A", 2)), 1);
  ASSERT_EQ(Open(document, "b.spl", Job("B", 1)), 1);
  ASSERT_EQ(Open(document, "c.spl", Job("C", 2)), 1);
  ASSERT_EQ(document.GetFile(0)->DeleteAllPages(), 1);
  EXPECT_EQ(document.GetFileCount(0), 2);
  EXPECT_EQ(document.GetFileCount(1), 3);
  const struct {
    int index, all, position;
  } mapped[] = {{0, 0, 1}, {1, 0, 2}, {2, 0, -1}, {0, 1, 0}, {2, 1, 2}, {3, 1, -1}, {-1, 1, -1}};
  for (const auto& c : mapped) EXPECT_EQ(document.MapFileIndex(c.index, c.all), c.position) << c.index << " " << c.all;
  EXPECT_EQ(document.GetPageCount(0), 3);
  CPageRef ref;
  ASSERT_EQ(document.LocatePage(0, 0, &ref), 1);
  EXPECT_EQ(ref.file, document.GetFile(1));
  EXPECT_EQ(document.HasDeletions(), 1);

  ASSERT_EQ(document.GetFile(2)->DeleteAllPages(), 1);
  EXPECT_EQ(document.GetLastFileIndex(0), 1);
  EXPECT_EQ(document.GetLastFileIndex(1), 2);
  ASSERT_EQ(document.GetFile(1)->DeleteAllPages(), 1);
  EXPECT_EQ(document.GetLastFileIndex(0), -1);
  EXPECT_EQ(document.GetFileCount(0), 0);

  std::vector<HGLOBAL> fontLists{nullptr};
  document.RemoveAll(&fontLists);
  EXPECT_EQ(fontLists.size(), 3u) << "one place per file";
  EXPECT_EQ(document.GetFileCount(1), 0);
  EXPECT_EQ(document.GetFirstHandle(), nullptr);
  EXPECT_EQ(document.GetLastFileIndex(1), -1);
}

// Every member becomes a file of the document, in order, with the pages its
// list names deleted; 0xFFFFFFFF deletes every page, as does a list of all
// of them, and an empty list none. The members' temporary files go with
// the document.
TEST_F(JobDocumentTest, CollectionMembersBecomeFilesWithTheirDeletedPages) {
  InstallReader();
  const struct { uint32_t version, codec; } kinds[] = {{1, 0}, {2, 0}, {2, 1}, {2, 2}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(testing::Message() << "version " << kind.version << " codec " << kind.codec);
    const std::set<std::string> tempBefore = TempFiles();
    std::vector<fixtures::CollectionMember> members = {
        {Job("M0", 2), kind.codec, std::nullopt},                 // 0xFFFFFFFF
        {Job("M1", 5), kind.codec, std::vector<uint32_t>{0, 3}},  // two pages
        {Job("M2", 1), kind.codec, std::vector<uint32_t>{}},      // none
        {Job("M3", 2), kind.codec, std::vector<uint32_t>{1, 0}},  // every page, listed
    };
    std::vector<std::string> memberPaths;
    {
      CSpoolFileList document;
      DWORD magic = 0;
      ASSERT_EQ(Open(document, "jobs.vqc", fixtures::BuildCollection(kind.version, members), 1, &magic), 1)
          << Reports();
      EXPECT_EQ(magic, kCollectionSignature);
      EXPECT_TRUE(MachineFileExists("C:\\jobs.vqc")) << "only a spool file is the sender's to have deleted";
      ASSERT_EQ(document.GetFileCount(1), 4);
      for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(document.GetFile(i)->GetJobName().GetString(), ("M" + std::to_string(i)).c_str());
        memberPaths.push_back(document.GetFile(i)->GetFileName().GetString());
      }
      EXPECT_EQ(document.GetFile(0)->IsFileDeleted(), 1);
      EXPECT_EQ(document.GetFile(3)->IsFileDeleted(), 1);
      EXPECT_EQ(document.GetFileCount(0), 2);
      const CSpoolFile* m1 = document.GetFile(1);
      for (int raw = 0; raw < 5; ++raw) EXPECT_EQ(m1->IsDeletedPage(raw), raw == 0 || raw == 3 ? 1 : 0) << raw;
      EXPECT_EQ(document.GetFile(2)->GetDeletedPageCount(), 0);
      EXPECT_EQ(document.GetPageCount(0), 4);
      EXPECT_EQ(document.GetPageCount(1), 10);
      EXPECT_EQ(Reports(), "");
    }
    EXPECT_EQ(TempFiles(), tempBefore) << "every member's temporary file is deleted with its file";
  }
}

// A gzip member's stored length counts its 10-byte header and 8-byte
// trailer: a writer that leaves them out writes a member that cannot be
// read back. The members before it stay; nothing is left in the temporary
// folder.
TEST_F(JobDocumentTest, AGzipMemberIsStoredWithItsFraming) {
  InstallReader();
  const Bytes job = Job("G", 3);
  const Bytes whole =
      fixtures::BuildCollection(2, {{job, 1, std::vector<uint32_t>{1}}, {job, 1, std::vector<uint32_t>{}}});
  const Bytes gzip = fixtures::GzipMember(job);
  const size_t stored = fixtures::CollectionLocationOffset(2, 0) + fixtures::kLocation2Stored;
  ASSERT_EQ(ReadU32(whole, stored), gzip.size()) << "the builder stores the framing";

  {
    CSpoolFileList document;
    ASSERT_EQ(Open(document, "whole.vqc", whole), 1) << Reports();
    EXPECT_EQ(document.GetPageCount(0), 5);
    EXPECT_EQ(document.GetFile(0)->IsDeletedPage(1), 1);
  }

  const std::set<std::string> tempBefore = TempFiles();
  Bytes bare = whole;
  const size_t secondStored = fixtures::CollectionLocationOffset(2, 1) + fixtures::kLocation2Stored;
  PatchU32(bare, secondStored, static_cast<uint32_t>(gzip.size() - 18));
  CSpoolFileList document;
  EXPECT_EQ(Open(document, "bare.vqc", bare), 0);
  EXPECT_NE(Reports().find("C:\\bare.vqc is not a print job"), std::string::npos) << Reports();
  EXPECT_EQ(document.GetFileCount(1), 1) << "the first member stays";
  EXPECT_TRUE(MachineFileExists("C:\\bare.vqc")) << "kept without the delete flag";
  document.RemoveAll(nullptr);
  EXPECT_EQ(TempFiles(), tempBefore);
}

// Files that are no job, or damaged collections: reported, nothing opened
// from them, and never deleted, even when the caller gave them up: only a
// spool file is the sender's to have deleted.
TEST_F(JobDocumentTest, FilesThatAreNoJobAreReportedAndNeverDeleted) {
  InstallReader();
  Bytes version3 = fixtures::BuildCollection(1, {{Job("X", 1), 0, std::nullopt}});
  PatchU32(version3, 4, 3);
  const Bytes longList = fixtures::BuildCollection(1, {{Job("L", 2), 0, std::vector<uint32_t>{0, 1, 0}}});
  const Bytes pdf = {'%', 'P', 'D', 'F', '-', '1', '.', '4'};
  const struct {
    const char* name;
    Bytes bytes;
    const char* report;
    int filesLeft;
  } cases[] = {
      {"pdf", pdf, "is not a print job", 0},
      {"v3", version3, "is not a print job", 0},
      {"longlist", longList, "is not a print job", 1},
      {"short", Bytes{'Q', 'U'}, "could not be read", 0},
  };
  for (const auto& c : cases) {
    for (int deleteFile = 0; deleteFile <= 1; ++deleteFile) {
      SCOPED_TRACE(testing::Message() << c.name << " delete " << deleteFile);
      platform::ClearMessageBoxLog();
      const std::set<std::string> tempBefore = TempFiles();
      {
        CSpoolFileList document;
        DWORD magic = 1;
        EXPECT_EQ(Open(document, c.name, c.bytes, deleteFile, &magic), 0);
        EXPECT_EQ(magic, 0u);
        EXPECT_NE(Reports().find(c.report), std::string::npos) << Reports();
        EXPECT_EQ(document.GetFileCount(1), c.filesLeft);
        EXPECT_TRUE(MachineFileExists(std::string("C:\\") + c.name));
      }
      EXPECT_EQ(TempFiles(), tempBefore);
    }
  }
  CSpoolFileList document;
  EXPECT_EQ(document.OpenFile("C:\\missing.spl", 0, 1, nullptr), 0);
  EXPECT_NE(Reports().find("could not be opened"), std::string::npos) << Reports();
}

// Without the reader library nothing opens and every question has its
// neutral answer; the file given up is deleted all the same.
TEST_F(JobDocumentTest, WithoutTheReaderLibraryEveryAnswerIsNeutral) {
  MutableProductInfo().DefaultPaperSize = 9;
  CSpoolFileList document;
  EXPECT_EQ(Open(document, "a.spl", Job("A", 2), 1), 0);
  EXPECT_FALSE(MachineFileExists("C:\\a.spl"));
  EXPECT_NE(Reports().find("vqxdes1a"), std::string::npos) << Reports();
  EXPECT_EQ(document.GetFileCount(1), 0);

  CSpoolFile file;
  EXPECT_EQ(file.GetOrientation(0, 1), 1);
  short paper = 0;
  int size[2] = {5, 5};
  file.GetPaperSize(0, 1, &paper, size);
  EXPECT_EQ(paper, 9);
  EXPECT_EQ(size[0] | size[1], 0);
  EXPECT_STREQ(file.GetFileName().GetString(), "");
  EXPECT_EQ(file.GetToc(), nullptr);
  EXPECT_EQ(file.VisibleToRaw(0, 0), -1);
  CFaceNameMap names;
  EXPECT_EQ(document.CollectEmbeddedFaceNames(names), 0);

  // A later acquisition loads it; a failed one took no use of anybody's.
  InstallReader();
  {
    CSpoolFileList loaded;
    EXPECT_EQ(GetReaderTable()->dll->UseCount().Get(), 1);
  }
  EXPECT_EQ(GetReaderTable(), nullptr);
}

// The document and each file hold the library; it goes with the last.
TEST_F(JobDocumentTest, TheLibraryStaysLoadedWhileAnyFileOrDocumentLives) {
  InstallReader();
  {
    CSpoolFileList first;
    ASSERT_EQ(Open(first, "a.spl", Job("A", 1)), 1);
    {
      CSpoolFileList second;
      ASSERT_EQ(Open(second, "b.spl", Job("B", 1)), 1);
      EXPECT_EQ(GetReaderTable()->dll->UseCount().Get(), 4);
    }
    EXPECT_EQ(GetReaderTable()->dll->UseCount().Get(), 2);
    first.RemoveAll(nullptr);
    EXPECT_TRUE(ReaderModuleLoaded());
  }
  EXPECT_FALSE(ReaderModuleLoaded());
}

TEST_F(JobDocumentTest, FontHeightsBecomeTenthsOfAPointRoundedUp) {
  InstallReader();
  CSpoolFileList document;
  ASSERT_EQ(Open(document, "fine.spl", Job("F", {{}}, 600, {-200, 7})), 1) << Reports();
  ASSERT_EQ(Open(document, "coarse.spl", Job("C", {{}}, 300, {-50})), 1) << Reports();
  ASSERT_EQ(Open(document, "gone.spl", Job("G", {{}}, 300, {30})), 1) << Reports();
  ASSERT_EQ(document.GetFile(2)->DeleteAllPages(), 1);

  UINT count = 0;
  EXPECT_EQ(document.EnumFonts(0, nullptr, &count), 1);
  EXPECT_EQ(count, 3u);
  LOGFONTA fonts[4] = {};
  count = 4;
  ASSERT_EQ(document.EnumFonts(0, fonts, &count), 1);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(fonts[0].lfHeight, 240) << "-200 at 600 dpi";
  EXPECT_EQ(fonts[1].lfHeight, 9) << "7 at 600 dpi: 8.4, up";
  EXPECT_EQ(fonts[2].lfHeight, 120) << "-50 at 300 dpi";
  count = 4;
  ASSERT_EQ(document.EnumFonts(1, fonts, &count), 1);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(fonts[3].lfHeight, 72) << "the deleted file's, with all";
  count = 2;
  EXPECT_EQ(document.EnumFonts(0, fonts, &count), 0) << "the second file's do not fit";
}

TEST_F(JobDocumentTest, EmbeddedFaceNamesOfFilesNotDeletedAreCollected) {
  InstallReader();
  CSpoolFileList document;
  ASSERT_EQ(Open(document, "a.spl", Job("A", {{}}, 300, {}, {{"VQX+Mono1", "Mono"}, {"VQX+Sans2", "Sans"}})), 1);
  ASSERT_EQ(Open(document, "b.spl", Job("B", {{}}, 300, {}, {{"VQX+Serif3", "Serif"}})), 1);
  ASSERT_EQ(Open(document, "c.spl", Job("C", {{}}, 300, {}, {{"VQX+Gone4", "Gone"}})), 1);
  ASSERT_EQ(document.GetFile(2)->DeleteAllPages(), 1);
  CFaceNameMap names{{"VQX+Mono1", "old"}};
  ASSERT_EQ(document.CollectEmbeddedFaceNames(names), 1);
  const CFaceNameMap expected{{"VQX+Mono1", "Mono"}, {"VQX+Sans2", "Sans"}, {"VQX+Serif3", "Serif"}};
  EXPECT_EQ(names, expected);
}

}  // namespace
