// Documents and pages: what reaches the dispatcher and the disk in every
// outcome, the layout of a complete job file as the reader library and a
// record lister read it, and a failed write that must never leave a file
// that reads as complete.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/graphics/DocumentLifecycle.h"
#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/files/faults.h"
#include "support/protocol/DispatcherClient.h"
#include "tests/driver/driver_fixture.h"

namespace {

using vqxtest::DriverTest;
using vqxtest::ListRecords;
using Bytes = std::vector<uint8_t>;

// Puts the last four bytes together low byte first. The top byte is cast to DWORD before its
// shift, because as a plain int a value of 0x80 or more would move into the sign bit. A file under
// four bytes would make the size_t subtraction wrap round, so the callers assert the size first.
DWORD LastDword(const Bytes& file) {
  const size_t at = file.size() - 4;
  return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<DWORD>(file[at + 3]) << 24;
}

bool SameRect(const SRect& a, const SRect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Each row drives one document on a device of its own and compares the return values, the file on
// disk and the request list with the table. Every start sends 1, and 200 follows once the
// dispatcher has accepted it. A 2 then closes a document whose file is kept, and a 3 one that
// leaves no file.
TEST_F(DriverTest, EveryOutcomeOfADocumentReachesTheDispatcherAndTheDiskAsItShould) {
  struct Case {
    const char* name;
    int pages;
    bool abort, refuseStart, failEnd, noFolder;
    BOOL started, ended;
    bool fileStays;
    std::vector<DWORD> requests;
  };
  // The return value and the file are independent. A document without pages ends with TRUE, yet
  // its file goes and the last request is 3. When the end record fails, DrvEndDoc answers FALSE,
  // yet the last request is 2 and the file stays.
  const Case cases[] = {
      {"two pages", 2, false, false, false, false, TRUE, TRUE, true, {1, 200, 2}},
      {"no page", 0, false, false, false, false, TRUE, TRUE, false, {1, 200, 3}},
      {"aborted", 2, true, false, false, false, TRUE, FALSE, false, {1, 200, 3}},
      {"dispatcher refuses", 1, false, true, false, false, FALSE, FALSE, false, {1}},
      {"end record fails", 1, false, false, true, false, TRUE, FALSE, true, {1, 200, 2}},
      {"job file cannot be made", 1, false, false, false, true, FALSE, FALSE, false, {1, 200, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vqxtest::FakeDispatcherOptions options;
    options.refuseStart = c.refuseStart;
    options.failEnd = c.failEnd;
    if (c.noFolder) platform::InjectFault({platform::FaultOp::Open, u"C:\\Jobs\\job1.vqx", 0, ERROR_PATH_NOT_FOUND});
    UseDispatcher(options);
    Device device = MakeDevice();
    EXPECT_EQ(DrvStartDoc(device.surface(), const_cast<LPWSTR>(u"Report"), 41), c.started);
    for (int page = 0; page < c.pages && c.started; ++page) {
      ASSERT_TRUE(DrvStartPage(device.surface()));
      ASSERT_TRUE(FillRect(device, {10, 10, 50, 50}));
      ASSERT_TRUE(DrvSendPage(device.surface()));
    }
    if (!c.started) {
      EXPECT_FALSE(DrvStartPage(device.surface()));
    }
    // DrvEndDoc is called even when the start failed. It must then answer FALSE, and after a
    // refusal the request list must still be just {1}.
    EXPECT_EQ(DrvEndDoc(device.surface(), c.abort ? ED_ABORTDOC : 0), c.ended);
    EXPECT_EQ(FileExists(JobPath()), c.fileStays);
    EXPECT_EQ(Dispatcher().Requests(), c.requests);
    if (c.fileStays) {
      EXPECT_EQ(Dispatcher().EndedFile(), JobPath());
      const vqxtest::ReadJob job = Reader().Read(JobPath());
      EXPECT_TRUE(job.opened);
      EXPECT_EQ(job.pages, c.pages);
      EXPECT_EQ(job.jobName, "Report");
    }
    // The device is idle and clean again: a next document starts.
    if (!c.noFolder) {
      // The new dispatcher has default options, so this row's refusal or failure no longer
      // applies. The row whose job file cannot be made is left out because its open fault stays
      // armed until ClearFaults below.
      UseDispatcher({});
      EXPECT_TRUE(DrvStartDoc(device.surface(), const_cast<LPWSTR>(u"Next"), 42));
      EXPECT_TRUE(DrvEndDoc(device.surface(), ED_ABORTDOC) == FALSE);
    }
    DisableDevice(device);
    platform::ClearFaults();
    (void)DeleteFileA(JobPath().c_str());
  }
}

// With a null name and job 0 the start fails before the dispatcher hears of it, so the request
// list stays empty.
TEST_F(DriverTest, AStartWithNeitherNameNorJobFailsInsteadOfLosingThePages) {
  Device device = MakeDevice();
  EXPECT_FALSE(DrvStartDoc(device.surface(), nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(Dispatcher().Requests().empty());
  // A second start of a started document leaves the first file alone.
  ASSERT_TRUE(DrvStartDoc(device.surface(), const_cast<LPWSTR>(u"First"), 5));
  ASSERT_TRUE(DrvStartDoc(device.surface(), const_cast<LPWSTR>(u"Second"), 6));
  EXPECT_EQ(Dispatcher().Requests(), (std::vector<DWORD>{1, 200}));
  EXPECT_EQ(Dispatcher().JobIds(), (std::vector<DWORD>{5}));
}

// 101 pages need a second node in the page list, so the TOC has to be gathered across nodes. The
// file is then read both record by record and by the reader.
TEST_F(DriverTest, AJobFileOfManyPagesHasItsTrailerWhereTheReaderLooks) {
  Device device = MakeDevice();
  // Without compression the check below that the trailer records have codec 0 would prove nothing.
  ASSERT_NE(device.pdev->devMode.priv.Compression & XDMC_DEFLATE, 0) << "compression is on by default";
  ASSERT_TRUE(DrvStartDoc(device.surface(), const_cast<LPWSTR>(u"Long"), 3));
  for (int page = 0; page < 101; ++page) {
    ASSERT_TRUE(DrvStartPage(device.surface()));
    // Only the second page draws, so its rectangle alone must make up the content bounds of the
    // whole document. The left edge of -20 becomes 0, which gives {0, 5, 30, 40}.
    if (page == 1) {
      ASSERT_TRUE(FillRect(device, {-20, 5, 30, 40}));  // cut by the page rectangle
    }
    ASSERT_TRUE(DrvSendPage(device.surface()));
  }
  EXPECT_EQ(device.pdev->document->pages.NodeCount(), 2u);
  ASSERT_TRUE(DrvEndDoc(device.surface(), 0));

  const Bytes file = Contents(JobPath());
  ASSERT_GT(file.size(), 16u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'Q', 'U', 'I', 'L'}));
  bool ended = false;
  const auto records = ListRecords(file, &ended);
  ASSERT_TRUE(ended);
  ASSERT_GE(records.size(), 6u);
  EXPECT_EQ(records[0].opcode, OpVersion);
  EXPECT_EQ(records[1].opcode, OpStartDoc);
  // The trailer: OpEndDoc, OpEndData, then the TOC the last DWORD names.
  size_t toc = 0;
  while (toc < records.size() && records[toc].opcode != OpToc) ++toc;
  ASSERT_LT(toc, records.size());
  EXPECT_EQ(records[toc - 2].opcode, OpEndDoc);
  EXPECT_EQ(records[toc - 1].opcode, OpEndData);
  // The last DWORD holds the file offset of the TOC record, so a reader can start from the end of
  // the file without walking the records.
  EXPECT_EQ(LastDword(file), records[toc].offset);
  EXPECT_EQ(records.back().opcode, OpTrailerEnd);
  for (size_t i = toc - 2; i < records.size(); ++i) EXPECT_EQ(records[i].codec, 0) << "record " << i;
  // 52 fixed bytes and 28 for each page: 52 + 28 * 101 = 2880.
  EXPECT_EQ(records[toc].length, 52u + 28 * 101);

  const vqxtest::ReadJob job = Reader().Read(JobPath());
  ASSERT_TRUE(job.opened);
  EXPECT_EQ(job.formatVersion, 12u);
  ASSERT_EQ(job.entries.size(), 101u);
  EXPECT_EQ(job.header.pageCount, 101u);
  EXPECT_EQ(job.header.format, kNativeTocFormat);
  EXPECT_EQ(job.header.flags & kTocIdsAreOffsets, kTocIdsAreOffsets);
  EXPECT_EQ(job.header.resolution, 300);
  DWORD previous = 0;
  size_t pageStarts = 0;
  for (const auto& record : records) pageStarts += record.opcode == OpStartPage;
  EXPECT_EQ(pageStarts, 101u);
  // Each offset counts from the start of the file and must hit the opcode byte of a page start.
  // Strictly rising offsets rule out two entries for one page. The paper is Letter at 300 dots per
  // inch: 8.5 * 300 = 2550 and 11 * 300 = 3300.
  for (const TocPageEntry& entry : job.entries) {
    EXPECT_GT(entry.offset, previous);
    previous = entry.offset;
    EXPECT_EQ(file[entry.offset], OpStartPage);
    EXPECT_EQ(entry.paperId, 1);
    EXPECT_EQ(entry.paperWidth, 2550);
    EXPECT_EQ(entry.paperLength, 3300);
  }
  // A page with nothing drawn keeps the empty rectangle, and such pages must not widen the
  // portrait bounds in the header. No page is landscape, so that rectangle stays empty.
  EXPECT_TRUE(SameRect(job.entries[0].contentRect, kEmptyContentRect));
  EXPECT_TRUE(SameRect(job.entries[1].contentRect, SRect{0, 5, 30, 40}));
  EXPECT_TRUE(SameRect(job.header.portraitContent, SRect{0, 5, 30, 40}));
  EXPECT_TRUE(SameRect(job.header.landscapeContent, kEmptyContentRect));
}

TEST_F(DriverTest, AFailedWriteEndsTheDocumentAsFailedNeverAsAComplete) {
  // The disk fills up in the middle of the document (the second write to
  // the file: the first takes the writer's first full buffer); the file's deletion
  // fails too, so what is left on disk is what the reader meets.
  Device device = MakeDevice();
  ASSERT_TRUE(DrvStartDoc(device.surface(), const_cast<LPWSTR>(u"Full"), 9));
  ASSERT_TRUE(DrvStartPage(device.surface()));
  platform::InjectFault({platform::FaultOp::Write, u"job1.vqx", 2, ERROR_DISK_FULL});
  platform::InjectFault({platform::FaultOp::Delete, u"job1.vqx", 0, ERROR_ACCESS_DENIED});
  BOOL drawn = TRUE;
  // Each rectangle differs from the one before, since a repeated fill would be left out of the
  // file and the buffer would not fill: i = 0 gives {0, 0, 5, 10} and i = 1 gives {1, 0, 7, 10}.
  // The limit of 20000 ends the loop if no write fails, and drawn is then still TRUE.
  for (int i = 0; i < 20000 && drawn; ++i) drawn = FillRect(device, {i % 500, 0, i % 500 + 5 + i % 7, 10});
  EXPECT_FALSE(drawn) << "a drawing call fails once the disk is full";
  EXPECT_FALSE(DrvSendPage(device.surface()));
  // The failure sticks, so the end fails too although no abort was asked for, and the dispatcher
  // gets 3 instead of 2.
  EXPECT_FALSE(DrvEndDoc(device.surface(), 0));
  EXPECT_EQ(Dispatcher().Requests(), (std::vector<DWORD>{1, 200, 3}));
  platform::ClearFaults();

  const Bytes file = Contents(JobPath());
  ASSERT_GE(file.size(), 8u);
  // The marker stands where a complete file keeps the offset of its TOC, so what is left cannot be
  // followed to a page list.
  EXPECT_EQ(LastDword(file), kFailedWritingMarker);
  const vqxtest::ReadJob job = Reader().Read(JobPath());
  EXPECT_FALSE(job.opened && job.pages > 0);

  // The same device records the next document whole.
  UseDispatcher({});
  ASSERT_TRUE(DeleteFileA(JobPath().c_str()));
  ASSERT_TRUE(DrvStartDoc(device.surface(), const_cast<LPWSTR>(u"After"), 10));
  ASSERT_TRUE(DrvStartPage(device.surface()));
  ASSERT_TRUE(FillRect(device, {0, 0, 10, 10}));
  ASSERT_TRUE(DrvSendPage(device.surface()));
  ASSERT_TRUE(DrvEndDoc(device.surface(), 0));
  EXPECT_EQ(Reader().Read(JobPath()).pages, 1);
}

// Four fills must give two fill records. The second repeats the first, the third becomes the same
// rectangle once its corners are put in order, and only {20, 20, 30, 30} is new. The draw state is
// written once, before the first fill, because nothing in it changes afterwards.
TEST_F(DriverTest, RepeatedFillsAndStateAreWrittenOnce) {
  Device device = MakeDevice();
  ASSERT_TRUE(DrvStartDoc(device.surface(), const_cast<LPWSTR>(u"Fills"), 3));
  ASSERT_TRUE(DrvStartPage(device.surface()));
  ASSERT_TRUE(FillRect(device, {0, 0, 10, 10}));
  ASSERT_TRUE(FillRect(device, {0, 0, 10, 10}));
  ASSERT_TRUE(FillRect(device, {10, 0, 0, 10}));  // the same rectangle, corners swapped
  ASSERT_TRUE(FillRect(device, {20, 20, 30, 30}));
  ASSERT_TRUE(DrvSendPage(device.surface()));
  ASSERT_TRUE(DrvEndDoc(device.surface(), 0));
  const Bytes file = Contents(JobPath());
  std::vector<uint8_t> page;
  for (const auto& record : ListRecords(file)) {
    // Keeps the page's opcodes in file order. OpDrawState needs its own test since it lies outside
    // the range; inside it, the record would be pushed twice.
    if (record.opcode >= OpStartPage && record.opcode <= OpFillRect) page.push_back(record.opcode);
    if (record.opcode == OpDrawState) page.push_back(record.opcode);
  }
  EXPECT_EQ(page, (std::vector<uint8_t>{OpStartPage, OpDrawState, OpFillRect, OpFillRect, OpEndPage}));
}

TEST_F(DriverTest, ADispatcherThatNamesNoFileGetsATemporaryFileOfTheDriver) {
  vqxtest::FakeDispatcherOptions options;
  options.noJobFile = true;
  UseDispatcher(options);
  Device device = MakeDevice();
  ASSERT_TRUE(DrvStartDoc(device.surface(), const_cast<LPWSTR>(u"Temp"), 4));
  ASSERT_TRUE(DrvStartPage(device.surface()));
  ASSERT_TRUE(DrvSendPage(device.surface()));
  ASSERT_TRUE(DrvEndDoc(device.surface(), 0));
  const std::string file = Dispatcher().EndedFile();
  // A temporary file name takes the first three characters of the prefix.
  EXPECT_NE(file.find("\\Temp\\~VQ"), std::string::npos) << file;
  EXPECT_EQ(Reader().Read(file).pages, 1);
}

// Whatever answers on the dispatcher's pipe, the driver writes (truncates,
// and deletes on failure) only a file where a job file may be: any other
// name gets the driver's own temporary file, and the named file is left as
// it was.
TEST_F(DriverTest, TheJobGoesOnlyIntoAFileWhereAJobFileMayBe) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Elsewhere", nullptr));
  const std::string victim = "C:\\Elsewhere\\victim.vqx";
  HANDLE file = CreateFileA(victim.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "keep", 4, &written, nullptr));
  CloseHandle(file);
  // A folder inside the jobs folder that leads out of it.
  ASSERT_EQ(symlink(HostPath("C:\\Elsewhere").c_str(), HostPath("C:\\Jobs\\link").c_str()), 0);
  // Only the first answer lies directly in the jobs folder. The third and fourth start with
  // C:\Jobs as text but lead to C:\Elsewhere, one through the link and one through the two dots,
  // so comparing the beginning of the name is not enough. The last has no folder at all.
  struct Case {
    const char16_t* answer;
    bool taken;
  } cases[] = {
      {u"C:\\Jobs\\job1.vqx", true},
      {u"C:\\Elsewhere\\victim.vqx", false},
      {u"C:\\Jobs\\link\\victim.vqx", false},
      {u"C:\\Jobs\\..\\Elsewhere\\victim.vqx", false},
      {u"job1.vqx", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf8FromUtf16(c.answer));
    vqxtest::FakeDispatcherOptions options;
    options.jobFile = c.answer;
    UseDispatcher(options);
    Device device = MakeDevice();
    ASSERT_TRUE(DrvStartDoc(device.surface(), const_cast<LPWSTR>(u"Report"), 8));
    ASSERT_TRUE(DrvStartPage(device.surface()));
    ASSERT_TRUE(DrvSendPage(device.surface()));
    ASSERT_TRUE(DrvEndDoc(device.surface(), 0));
    const std::string ended = Dispatcher().EndedFile();
    if (c.taken) {
      EXPECT_EQ(ended, JobPath());
    } else {
      EXPECT_NE(ended.find("\\Temp\\~VQ"), std::string::npos) << "the driver's own file: " << ended;
    }
    EXPECT_EQ(Reader().Read(ended).pages, 1);
    EXPECT_EQ(Contents(victim), (Bytes{'k', 'e', 'e', 'p'})) << "left as it was";
    DisableDevice(device);
    (void)DeleteFileA(ended.c_str());
  }
}

TEST_F(DriverTest, ABlitWhoseSourceCannotBeCapturedFailsTheDocument) {
  Device device = MakeDevice();
  ASSERT_TRUE(DrvStartDoc(device.surface(), const_cast<LPWSTR>(u"Picture"), 3));
  ASSERT_TRUE(DrvStartPage(device.surface()));
  // An engine bitmap without bits.
  SURFOBJ source = {};
  source.iType = STYPE_BITMAP;
  source.sizlBitmap = SIZEL{10, 10};
  RECTL rect = {0, 0, 10, 10};
  POINTL origin = {0, 0};
  SetLastError(0);
  EXPECT_FALSE(DrvBitBlt(device.surface(), &source, nullptr, nullptr, nullptr, &rect, &origin, nullptr, nullptr,
                         nullptr, 0xCCCC));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // One failed hook marks the whole document. DrvEndDoc then fails without an abort flag and no
  // file is left, since a page without its picture must not pass for a finished job.
  EXPECT_TRUE(device.pdev->Failed());
  EXPECT_FALSE(DrvEndDoc(device.surface(), 0));
  EXPECT_FALSE(FileExists(JobPath()));
}

}  // namespace
