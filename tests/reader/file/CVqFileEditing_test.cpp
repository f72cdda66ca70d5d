// Page editing and the trailer rewrite, checked by reopening the file with
// a fresh object: edits persist, nothing of the old trailer is lost, files
// that cannot be rewritten are refused, and a rewrite interrupted at any
// write leaves the old trailer or the new one.
#include "reader/file/CVqFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/kernel/files/faults.h"
#include "reader/spool/SpoolToc.h"
#include "testing/SpoolBuilder.h"
#include "tests/reader/vqfile_fixture.h"

using namespace fixtures;

namespace vqxtest {
namespace {

// Reopen, the fault filter ("job.spl") and the byte comparisons all refer to this one path, so it
// has to be the file that Put writes.
const char kPath[] = "C:\\job.spl";

// What a fresh reader sees of a file.
struct Seen {
  // While this is false the other fields keep their empty defaults, so a test should check it
  // before it reads them.
  bool opened = false;
  Bytes toc;
  std::string jobName, moduleName, opaque, printToFile;
  Bytes appData;
  std::vector<std::string> faceNames;
  std::string table5;
  // Holds deleted pages too, so its size is the full page count and an index here is a page
  // number.
  std::vector<int> flags;  // per page
};

// Gives each trailer field its own recognisable value, so that a record lost or mixed up in a
// rewrite shows up in the field it belongs to.
TrailerContents RichTrailer() {
  TrailerContents trailer;
  trailer.jobName = "Annual report";
  trailer.moduleName = "EXCEL";
  trailer.opaqueString = "keep me";
  trailer.printToFile = "C:\\out.prn";
  trailer.appData = std::make_pair(7u, Bytes{1, 2, 3, 4});
  trailer.stringTable = {{5, "five"}};
  // Two names, because the tests count the lines logged for them: a rewrite that kept only the
  // first would give 1, not 2.
  trailer.embFaceNames = {{{"~VQX0001", "Garamond"}}, {{"~VQX0002", "Futura"}}};
  return trailer;
}

class EditingTest : public VqFileTest {
 protected:
  // Opens the file read-only with a new object, so the result can come only from the bytes on disk
  // and not from what the editing object still has in memory. Everything is copied into Seen
  // because the reader is gone when the method returns.
  Seen Reopen() {
    Seen seen;
    CLoggingFile file;
    seen.opened = file.Open(kPath, 0, 0, nullptr) != 0;
    if (!seen.opened) return seen;
    const BYTE* toc = reinterpret_cast<const BYTE*>(file.GetToc());
    // Copies the header and all page entries as raw bytes, which lets a test compare whole tables
    // instead of chosen fields.
    if (toc) seen.toc.assign(toc, toc + GetTocSize(file.GetToc()->pageCount));
    seen.jobName = file.GetJobName();
    seen.moduleName = file.GetModuleName();
    seen.opaque = file.GetOpaqueString();
    seen.printToFile = file.GetPrintToFile();
    const BYTE* data = nullptr;
    DWORD size = 0;
    // Id 7 is asked first and 9 only when 7 is absent. After SetAppData(9, {9, 9}) a result of {9,
    // 9} therefore also shows that the old block {1, 2, 3, 4} under 7 is gone.
    if (file.GetAppData(7, &data, &size) || file.GetAppData(9, &data, &size)) seen.appData.assign(data, data + size);
    for (const std::string& line : file.log)
      if (line.rfind("FaceName", 0) == 0) seen.faceNames.push_back(line);
    seen.table5 = file.GetTableString(5).GetString();
    // The argument 1 makes GetNumPages count deleted pages as well; with 0 the loop would miss the
    // last entries whenever a page is deleted.
    for (int i = 0; i < file.GetNumPages(1); ++i) seen.flags.push_back(file.GetPageFlags(i));
    return seen;
  }
  // Reads the last four bytes as a little-endian number, which from format 9 on is the offset
  // where the trailer starts. The bytes 00 02 00 00 give 0x200. The input must hold at least four
  // bytes. The top byte is cast first so that it is not shifted into the sign bit of an int.
  static DWORD LastDword(const Bytes& bytes) {
    const size_t n = bytes.size();
    return bytes[n - 4] | (bytes[n - 3] << 8) | (bytes[n - 2] << 16) | (static_cast<DWORD>(bytes[n - 1]) << 24);
  }
};

TEST_F(EditingTest, EditsPersistAndTheRestOfTheTrailerSurvives) {
  // Versions 12 and 9 end with the trailer's offset, which is checked further down; 8 and 5 skip
  // that check, and 5 is the lowest version that can be rewritten.
  for (const uint32_t version : {12u, 9u, 8u, 5u}) {
    JobOptions options;
    options.formatVersion = version;
    const Bytes before = PagesJob(options, 3, RichTrailer());
    Put(before);
    CLoggingFile file;
    ASSERT_TRUE(file.Open(kPath, 1, 0, nullptr)) << version << Reports();
    EXPECT_TRUE(file.DeletePage(0));
    // The new page goes in front of the old page 1. With page 0 already marked deleted (flag 2),
    // the three pages become four with the flags 2, 0, 0, 0.
    EXPECT_TRUE(file.InsertPage(1));
    EXPECT_TRUE(file.SetJobName("Renamed"));
    const BYTE data[] = {9, 9};
    EXPECT_TRUE(file.SetAppData(9, data, 2));
    // The copy is taken before Close, since the table belongs to the object. Its size is that of
    // four entries: three original pages and the inserted one.
    const Bytes toc(reinterpret_cast<const BYTE*>(file.GetToc()),
                    reinterpret_cast<const BYTE*>(file.GetToc()) + GetTocSize(4));
    // The face names can still be found where the object says.
    ASSERT_NE(file.GetFaceNameOffset(), 0u);
    ASSERT_TRUE(file.Seek(static_cast<LONG>(file.GetFaceNameOffset()), FILE_BEGIN));
    RecordDescriptor record{};
    ASSERT_TRUE(file.ReadRecordHeader(&record, ReadWholeRecord));
    EXPECT_EQ(record.opcode, OpEmbFaceNames) << version;
    file.Close();

    const Seen seen = Reopen();
    ASSERT_TRUE(seen.opened) << version << Reports();
    // Compares the table the editing object held in memory with the one read back from disk, byte
    // for byte.
    EXPECT_EQ(seen.toc, toc) << version;
    EXPECT_EQ(seen.flags, (std::vector<int>{2, 0, 0, 0})) << version;
    EXPECT_EQ(seen.jobName, "Renamed");
    EXPECT_EQ(seen.moduleName, "EXCEL") << version;
    EXPECT_EQ(seen.opaque, "keep me");
    EXPECT_EQ(seen.printToFile, "C:\\out.prn");
    EXPECT_EQ(seen.appData, (Bytes{9, 9}));
    EXPECT_EQ(seen.table5, "five") << version;
    ASSERT_EQ(seen.faceNames.size(), 2u) << version;
    const Bytes after = Contents(kPath);
    if (version >= 9) {
      EXPECT_EQ(LastDword(after), LastDword(before)) << "the trailer starts where it started";
      // The closing record is six bytes long: the opcode, a size byte and the four bytes of the
      // offset. The opcode must therefore stand six bytes before the end, with no leftover of a
      // longer file behind it.
      EXPECT_EQ(after[after.size() - 6], OpTrailerEnd) << "and the file ends after it";
    }
  }
}

TEST_F(EditingTest, AnInsertedPageTakesThePaperOfItsNearestLivePage) {
  // The last argument lists the deleted pages, so page 2 is deleted and pages 0 and 1 are live.
  Put(PagesJob({}, 3, {}, {2}));
  CVqFile file(FALSE, FALSE);
  ASSERT_TRUE(file.Open(kPath, 1, 0, nullptr));
  // An index past the end appends: 99 in a file of three pages gives the new page index 3.
  ASSERT_TRUE(file.InsertPage(99));
  ASSERT_EQ(file.GetNumPages(1), 4);
  EXPECT_TRUE(file.IsBlankPage(3));
  short id = 0;
  int size[2] = {};
  file.GetPaperSize(3, &id, size);
  EXPECT_EQ(id, 2) << "page 1, the last page that is not deleted";
  EXPECT_EQ(size[0], 2001);
  EXPECT_EQ(file.GetOrientation(3), 2);
  // In front of page 0 there is no earlier page to copy from, so the search has to turn forward to
  // the old page 0, whose paper id is 1.
  ASSERT_TRUE(file.InsertPage(0));
  file.GetPaperSize(0, &id, size);
  EXPECT_EQ(id, 1) << "no page before: the next one";
}

TEST_F(EditingTest, InsertingIntoAllDeletedPagesTakesTheDefaultPaperAtTheDocumentResolution) {
  JobOptions options;
  options.resolution = 600;
  Put(PagesJob(options, 2, {}, {0, 1}));
  CVqFile file(FALSE, FALSE);
  ASSERT_TRUE(file.Open(kPath, 1, 0, nullptr));
  // With both pages deleted there is no live page to take paper from, which is what leads to the
  // default paper below.
  EXPECT_TRUE(file.IsFileDeleted());
  ASSERT_TRUE(file.InsertPage(1));
  EXPECT_FALSE(file.IsFileDeleted());
  RECT paper, page;
  file.GetPaperRect(1, &paper);
  file.GetPageRect(1, &page);
  // US Letter at 600 dpi, quarter-inch margins.
  EXPECT_EQ(paper.right, 5100);
  // 8.5 by 11 inches at 600 dpi gives 5100 by 6600 units.
  EXPECT_EQ(paper.bottom, 6600);
  // A quarter inch is 150 units, so the page rectangle runs from 150 to 5100 - 150 = 4950 across
  // and ends at 6600 - 150 = 6450 down.
  EXPECT_EQ(page.left, 150);
  EXPECT_EQ(page.right, 4950);
  EXPECT_EQ(page.bottom, 6450);
  // With 0 only live pages are counted: the two deleted ones stay in the table but leave just the
  // inserted page.
  EXPECT_EQ(file.GetNumPages(0), 1);
}

TEST_F(EditingTest, TheAllDeletedFlagFollowsTheEntries) {
  Put(PagesJob({}, 5, {}, {1, 3}));
  CVqFile file(FALSE, FALSE);
  ASSERT_TRUE(file.Open(kPath, 1, 0, nullptr));
  EXPECT_EQ(file.GetNumPages(0), 3);
  EXPECT_EQ(file.GetNumPages(1), 5);
  const Bytes before = Contents(kPath);
  // Deleting a deleted page succeeds without a change, so the file must stay the same to the byte.
  EXPECT_TRUE(file.DeletePage(1)) << "already deleted";
  EXPECT_EQ(Contents(kPath), before) << "nothing rewritten";
  // Pages 1 and 3 are deleted from the start; after 0 and 2 only page 4 is live, so the flag has
  // to stay clear for one more step.
  for (int page : {0, 2}) EXPECT_TRUE(file.DeletePage(page));
  EXPECT_FALSE(file.IsFileDeleted());
  EXPECT_TRUE(file.DeletePage(4));
  EXPECT_TRUE(file.IsFileDeleted()) << "the last live page went";
  EXPECT_EQ(file.GetNumPages(0), 0);
  // One live page is enough to clear the flag again.
  EXPECT_TRUE(file.UndeletePage(3));
  EXPECT_FALSE(file.IsFileDeleted());
  EXPECT_TRUE(file.DeleteAllPages());
  EXPECT_TRUE(file.IsFileDeleted());
  EXPECT_TRUE(file.UndeleteAllPages());
  EXPECT_EQ(file.GetNumPages(0), 5);
  // Valid indices run from 0 to 4. The count itself and negative numbers are refused with a plain
  // false, and the report count below shows that nothing is reported for them.
  EXPECT_FALSE(file.DeletePage(5));
  EXPECT_FALSE(file.UndeletePage(-1));
  file.Close();
  EXPECT_FALSE(file.DeletePage(0)) << "no TOC";
  EXPECT_FALSE(file.InsertPage(0));
  EXPECT_EQ(ReportCount(), 0u);
  // The refused calls left no trace: the file shows the state after UndeleteAllPages.
  EXPECT_EQ(Reopen().flags, (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(EditingTest, SettingTheObjectsOwnTocKeepsIt) {
  Put(PagesJob({}, 3, RichTrailer(), {1}));
  CVqFile file(FALSE, FALSE);
  ASSERT_TRUE(file.Open(kPath, 1, 0, nullptr));
  // A copy is needed for the comparison because SetToc may replace the very table that GetToc
  // points to.
  const Bytes toc(reinterpret_cast<const BYTE*>(file.GetToc()),
                  reinterpret_cast<const BYTE*>(file.GetToc()) + GetTocSize(3));
  // Source and destination are the same block here. An implementation that released the old table
  // before copying would read freed memory.
  TocHeader* mine = file.SetToc(file.GetToc());
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(Bytes(reinterpret_cast<const BYTE*>(mine), reinterpret_cast<const BYTE*>(mine) + toc.size()), toc);
  file.Close();
  EXPECT_EQ(Reopen().toc, toc);
}

TEST_F(EditingTest, EmptiedApplicationDataIsNotWritten) {
  Put(PagesJob({}, 1, RichTrailer()));
  CVqFile file(FALSE, FALSE);
  ASSERT_TRUE(file.Open(kPath, 1, 0, nullptr));
  const BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(file.GetAppData(7, &data, &size));
  // Its own block handed back: copied before the old one goes.
  EXPECT_TRUE(file.SetAppData(9, data, static_cast<int>(size)));
  // The pointer is fetched again, since the earlier one referred to the block that SetAppData has
  // replaced.
  ASSERT_TRUE(file.GetAppData(9, &data, &size));
  EXPECT_EQ(Bytes(data, data + size), (Bytes{1, 2, 3, 4}));
  EXPECT_TRUE(file.StoreAppData(7, nullptr, 0));
  EXPECT_FALSE(file.GetAppData(7, &data, &size));
  // Changing the job name rewrites the trailer, which now has to leave out the application data
  // record.
  EXPECT_TRUE(file.SetJobName("x"));
  file.Close();
  // Reopen looks under both 7 and 9, so an empty result means that neither id was written.
  EXPECT_TRUE(Reopen().appData.empty());
  EXPECT_EQ(Reopen().jobName, "x");
}

TEST_F(EditingTest, ARewriteOfAReadOnlyFileFailsAndKeepsTheEditInMemory) {
  const Bytes before = PagesJob({}, 2, RichTrailer());
  Put(before);
  CLoggingFile file;
  ASSERT_TRUE(file.Open(kPath, 0, 0, nullptr));
  EXPECT_TRUE(file.DeletePage(0)) << "read-only: only the memory changes";
  EXPECT_FALSE(file.SetJobName("new name"));
  // Exactly one error: SetJobName tried to write and reported 5, while DeletePage reported
  // nothing.
  EXPECT_EQ(file.errors, std::vector<int>{5});
  EXPECT_STREQ(file.GetJobName(), "new name");
  EXPECT_EQ(Contents(kPath), before);
  // This changes only the object's own mode. The file handle was opened without write access, so
  // the next edit tries to write and fails.
  file.SetReadWrite(1);
  EXPECT_FALSE(file.UndeletePage(0)) << "the handle still cannot write";
}

TEST_F(EditingTest, Utf16TextAndLongStringsSurviveARewriteUnchanged) {
  SpoolBuilder probe;
  TrailerContents trailer;
  // Longer than the 63 characters the object keeps in memory, so a rewrite made from the memory
  // copy would cut it short.
  trailer.opaqueString = std::string(100, 'o');
  // The name goes in as a ready-made UTF-16 record. Its Japanese characters may have no ANSI form,
  // so the rewrite can keep them only by copying the record and not by converting the name held in
  // memory.
  trailer.extraRecords.push_back({op::JobName, probe.Utf16(u"\u65e5\u672c report")});
  Put(PagesJob({}, 2, trailer));
  CVqFile file(FALSE, FALSE);
  ASSERT_TRUE(file.Open(kPath, 1, 0, nullptr));
  // An edit that touches only the page table; the name and the opaque string must pass through the
  // rewrite unchanged.
  ASSERT_TRUE(file.DeletePage(1));
  file.Close();
  const Bytes after = Contents(kPath);
  const Bytes name = probe.Utf16(u"\u65e5\u672c report");
  EXPECT_NE(std::search(after.begin(), after.end(), name.begin(), name.end()), after.end()) << "the name as written";
  const Bytes opaque = probe.String(std::string(100, 'o'));
  EXPECT_NE(std::search(after.begin(), after.end(), opaque.begin(), opaque.end()), after.end())
      << "all 100 characters, not the 63 kept in memory";

  // A name set through the object is written in the file's encoding.
  ASSERT_TRUE(file.Open(kPath, 1, 0, nullptr));
  // Set as ANSI, where byte E9 is é in code page 1252, and searched for below as the UTF-16
  // character 00E9.
  ASSERT_TRUE(file.SetJobName("Caf\xe9"));
  file.Close();
  EXPECT_EQ(Reopen().jobName, "Caf\xe9");
  const Bytes wide = probe.Utf16(u"Caf\u00e9");
  const Bytes now = Contents(kPath);
  EXPECT_NE(std::search(now.begin(), now.end(), wide.begin(), wide.end()), now.end());
}

TEST_F(EditingTest, FilesBelowFormat5AreRefusedAndLeftAlone) {
  JobOptions options;
  options.formatVersion = 4;
  const Bytes before = PagesJob(options, 2, RichTrailer());
  Put(before);
  CLoggingFile file;
  // Opening for writing works even for format 4; the refusal comes only with the first edit.
  ASSERT_TRUE(file.Open(kPath, 1, 0, nullptr)) << Reports();
  EXPECT_FALSE(file.InsertPage(0));
  EXPECT_EQ(file.errors, std::vector<int>{6});
  EXPECT_TRUE(Reported("format version below 5 cannot be changed")) << Reports();
  EXPECT_EQ(Contents(kPath), before);
}

TEST_F(EditingTest, AFlagThatDisagreesIsRepairedAfterTheWholeTrailerIsRead) {
  // No pages: the all-deleted flag should be set and is not.
  TrailerContents trailer = RichTrailer();
  Put(PagesJob({}, 0, trailer));
  CLoggingFile file;
  // Opening for writing is itself what repairs the flag; no edit is made in this test. If the
  // repair rewrote the trailer before the names were read, they would be missing from the result.
  ASSERT_TRUE(file.Open(kPath, 1, 0, nullptr)) << Reports();
  EXPECT_TRUE(file.IsFileDeleted());
  EXPECT_STREQ(file.GetJobName(), "Annual report");
  file.Close();
  const Seen seen = Reopen();
  ASSERT_TRUE(seen.opened);
  EXPECT_EQ(seen.jobName, "Annual report");
  EXPECT_EQ(seen.moduleName, "EXCEL");
  EXPECT_EQ(seen.faceNames.size(), 2u);
  // Guards the access to byte 2 of the table, which holds the all-deleted flag.
  ASSERT_GE(seen.toc.size(), 6u);
  EXPECT_EQ(seen.toc[2] & kTocAllDeleted, kTocAllDeleted) << "stored";
}

// A rewrite stopped at its n-th write (or flush): the file opens, and shows
// the old page list or the new one, with every name.
TEST_F(EditingTest, ARewriteStoppedAtAnyStepLeavesTheOldTrailerOrTheNew) {
  // One version that ends with the trailer's offset and one that does not, since the checks after
  // a stopped rewrite differ between them.
  for (const uint32_t version : {12u, 8u}) {
    for (const platform::FaultOp op : {platform::FaultOp::Write, platform::FaultOp::Flush}) {
      bool sawOld = false;
      bool sawNew = false;
      // Each round starts from a fresh copy of the file and fails one step later than the last.
      // The loop has no fixed end: it stops at the first n larger than the number of writes or
      // flushes in a rewrite.
      for (unsigned n = 1;; ++n) {
        JobOptions options;
        options.formatVersion = version;
        const Bytes original = PagesJob(options, 3, RichTrailer());
        Put(original);
        CVqFile file(FALSE, FALSE);
        ASSERT_TRUE(file.Open(kPath, 1, 0, nullptr));
        // Set after Open, so that opening the file cannot trip it.
        platform::InjectFault({op, u"job.spl", n, ERROR_DISK_FULL});
        const size_t reportsBefore = ReportCount();
        const int done = file.InsertPage(1);
        // Cleared before Close and Reopen, so that only the rewrite itself can meet the fault.
        platform::ClearFaults();
        // A new report is the sign that the fault was hit; without one the rewrite ran to its end.
        const bool faulted = ReportCount() != reportsBefore;
        file.Close();
        const Seen seen = Reopen();
        ASSERT_TRUE(seen.opened) << version << " step " << n << Reports();
        ASSERT_TRUE(seen.flags.size() == 3 || seen.flags.size() == 4) << version << " step " << n;
        (seen.flags.size() == 3 ? sawOld : sawNew) = true;
        EXPECT_EQ(seen.jobName, "Annual report") << version << " step " << n;
        EXPECT_EQ(seen.faceNames.size(), 2u) << version << " step " << n;
        EXPECT_EQ(seen.table5, "five");
        if (!faulted) {
          EXPECT_TRUE(done);
          EXPECT_EQ(seen.flags.size(), 4u);
          break;
        }
        // A fault at any step makes the call return false, even if the new trailer is already in
        // force and the file shows four pages.
        EXPECT_FALSE(done);
        // Keeps the loop from running forever if the fault is hit at every n.
        ASSERT_LT(n, 20u) << "the rewrite should have finished";
        if (version >= 9 && seen.flags.size() == 4) {
          // Once switched, the new trailer does not depend on the place of
          // the old one, where the copy goes: a torn copy is harmless.
          Bytes torn = Contents(kPath);
          // Overwrites 40 bytes at the old trailer's start, as a copy broken off halfway could
          // leave them. The four pages must still be read from the new trailer elsewhere in the
          // file.
          std::fill_n(torn.begin() + LastDword(original), 40, 0xAB);
          Put(torn);
          EXPECT_EQ(Reopen().flags.size(), 4u) << "step " << n;
        }
      }
      // The run without a fault always sets sawNew, so this check carries the weight: at least one
      // early stop must leave the old page list in force.
      EXPECT_TRUE(sawOld) << version;
      EXPECT_TRUE(sawNew) << version;
    }
  }
}

TEST_F(EditingTest, StringRecordsAreWrittenInTheFilesEncoding) {
  const struct {
    uint8_t flags;
    // Selects which overload is called, the UTF-16 or the ANSI one; the expected bytes depend on
    // the flags alone and not on this.
    bool wide;
    // A whole record: opcode 23, the size in bytes, then the text with its terminator. Three
    // letters and a zero are 4 bytes in an ANSI file (0x40) and 8 in a UTF-16 file (0xC0).
    Bytes expected;
  } cases[] = {
      {0x40, false, {23, 4, 'a', 0xE9, 'z', 0}},
      {0xC0, false, {23, 8, 'a', 0, 0xE9, 0, 'z', 0, 0, 0}},
      {0x40, true, {23, 4, 'a', 0xE9, 'z', 0}},
      {0xC0, true, {23, 8, 'a', 0, 0xE9, 0, 'z', 0, 0, 0}},
  };
  for (const auto& c : cases) {
    JobOptions options;
    options.versionFlags = c.flags;
    Put(PagesJob(options, 1, {}));
    CVqFile file(FALSE, FALSE);
    ASSERT_TRUE(file.Open(kPath, 1, 0, nullptr));
    // Taken before anything is appended, so that the bytes from here on are exactly those the two
    // calls wrote.
    const DWORD end = file.GetFileSize();
    ASSERT_TRUE(file.Seek(0, FILE_END));
    ASSERT_TRUE(c.wide ? file.WriteOpcodeSz(OpJobName, u"a\u00e9z") : file.WriteOpcodeSz(OpJobName, "a\xe9z"));
    // Without an opcode only the text and its terminator are written, with neither opcode nor size
    // in front.
    ASSERT_TRUE(c.wide ? file.WriteOpcodeSz(u"a\u00e9z") : file.WriteOpcodeSz("a\xe9z"));
    file.Close();
    const Bytes bytes = Contents(kPath);
    Bytes expected = c.expected;
    // The second call's output equals the record without its first two bytes, so the ANSI case
    // expects 6 + 4 = 10 bytes and the UTF-16 case 10 + 8 = 18.
    expected.insert(expected.end(), c.expected.begin() + 2, c.expected.end());
    EXPECT_EQ(Bytes(bytes.begin() + end, bytes.end()), expected) << int(c.flags) << c.wide;
  }
}

}  // namespace
}  // namespace vqxtest
