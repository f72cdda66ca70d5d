// The playback loop as far as the file object plays: the modes and where
// each ends, the record hook and its results, exceptions. The drawing
// records are the player tests' (CVqPlayer_test.cpp).
#include "reader/file/CVqFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/kernel/files.h"
#include "testing/SpoolBuilder.h"
#include "tests/reader/vqfile_fixture.h"

using namespace fixtures;

namespace vqxtest {
namespace {

using Log = std::vector<std::string>;

// The tests here compare the operations that a played file writes to its log, in order. Playing
// changes the state of the file object, so a test clears the log between plays but carries the
// document state on from one play to the next.
class PlaybackTest : public VqFileTest {
 protected:
  // Opens a job of `pages` pages (records of opcode 46 on each).
  void Open(int pages, const JobOptions& options = {}) {
    // A failed assertion leaves this helper but not the test that called it, which then goes on
    // with a file that is not open.
    ASSERT_TRUE(file_.Open(Put(PagesJob(options, pages, {}, {}, 400)).c_str(), 0, 0, nullptr)) << Reports();
    // Opening can play records of its own and log them; what is logged after this line comes from
    // the test's own plays.
    file_.log.clear();
  }

  CLoggingFile file_;
};

TEST_F(PlaybackTest, EachModeStartsAndEndsWhereItShould) {
  Open(2);
  EXPECT_EQ(file_.PlayRecords(PlayModePrologue, 0), 1);
  EXPECT_EQ(file_.log, Log{"StartDoc"});
  EXPECT_EQ(file_.GetDocumentState(), InDocument);
  // The log was not cleared, so its size staying at 1 shows that no second StartDoc came.
  EXPECT_EQ(file_.PlayRecords(PlayModePrologue, 0), 1) << "the document has started already";
  EXPECT_EQ(file_.log.size(), 1u);

  file_.log.clear();
  // A page is played by itself, by its index from 0: nothing of page 0 and no StartDoc is logged.
  EXPECT_EQ(file_.PlayRecords(PlayModePage, 1), 1);
  EXPECT_EQ(file_.log, (Log{"StartPage 1 0,0", "EndPage"}));

  file_.log.clear();
  // The document was already started, yet playing everything begins again with StartDoc. The end
  // of the data then takes the state back to OutsideDocument.
  EXPECT_EQ(file_.PlayRecords(PlayModeAll, 0), 1);
  EXPECT_EQ(file_.log, (Log{"StartDoc", "StartPage 0 0,0", "EndPage", "StartPage 1 0,0", "EndPage", "EndOfData"}));
  EXPECT_EQ(file_.GetDocumentState(), OutsideDocument);

  file_.log.clear();
  EXPECT_EQ(file_.PlayRecords(PlayModeTrailer, 0), 1);
  // This job's trailer has no names to hand on, so its end is all that is logged.
  EXPECT_EQ(file_.log, Log{"EndTrailer"});
}

TEST_F(PlaybackTest, APageOutOfRangeIsReportedAndABlankPageIsNoFailure) {
  SpoolBuilder builder;
  builder.StartDoc();
  builder.BlankPage();
  builder.EndDoc();
  ASSERT_TRUE(file_.Open(Put(builder.Finish()).c_str(), 0, 0, nullptr));
  file_.log.clear();
  // A blank page has no records to play: the call succeeds without so much as a StartPage.
  EXPECT_EQ(file_.PlayRecords(PlayModePage, 0), 1);
  EXPECT_TRUE(file_.log.empty());
  // The job has one page, so 1 is the first index past the end and -1 the first below the start.
  // Both return 0 and report code 3.
  EXPECT_EQ(file_.PlayRecords(PlayModePage, 1), 0);
  EXPECT_EQ(file_.PlayRecords(PlayModePage, -1), 0);
  EXPECT_EQ(file_.errors, (std::vector<int>{3, 3}));
  EXPECT_TRUE(Reported("illegal page number")) << Reports();

  CVqFile closed(FALSE, FALSE);
  EXPECT_EQ(closed.PlayRecords(PlayModeAll, 0), 1) << "no file: nothing to play";
}

struct HookScript {
  int calls = 0;
  // Returned for the calls that neither stopAt nor rereadAt picks out.
  int result = HookPlay;
  int stopAt = -1;  // the call that stops
  // The call that moves the file back to the record's header and asks for it again. Calls count
  // from 0, so -1 matches none.
  int rereadAt = -1;
  // Noted before the hook decides, so stopped, skipped and reread records are listed too.
  std::vector<int> opcodes;
};

// User values are DWORDs: a hook finds its script in a table by index.
std::vector<HookScript*> scripts;

int ScriptHook(CVqFile* file, RecordDescriptor* record, DWORD user) {
  HookScript* script = scripts.at(user);
  script->opcodes.push_back(record->opcode);
  // The number of this call, taken before the count goes up: the first call is 0.
  const int call = script->calls++;
  if (call == script->stopAt) return HookStop;
  if (call == script->rereadAt) {
    // Through the handle, as a hook of another module would.
    if (SetFilePointer(file->GetFileHandle(), static_cast<LONG>(record->headerOffset), nullptr, FILE_BEGIN) ==
        INVALID_SET_FILE_POINTER) {
      // ADD_FAILURE is used because the fatal assertions return without a value, which a function
      // returning int cannot do.
      ADD_FAILURE() << "the hook could not move the file pointer";
    }
    return HookReread;
  }
  return script->result;
}

TEST_F(PlaybackTest, TheRecordHookDecidesForEachRecord) {
  Open(1);
  const auto play = [&](HookScript& script, int mode, int page) {
    // A table of one entry, so the user value 0 passed to SetCallback finds this script. The
    // script has to live until PlayRecords returns.
    scripts = {&script};
    file_.log.clear();
    // Slot 0 holds the record hook. The slot takes a general procedure type, hence the cast; the
    // signature of ScriptHook must match the one it is called with.
    EXPECT_TRUE(file_.SetCallback(0, reinterpret_cast<VqCallbackProc>(&ScriptHook), 0));
    return file_.PlayRecords(mode, page);
  };
  HookScript five;
  five.result = 5;  // any value but 0, 2 and 3 plays
  EXPECT_EQ(play(five, PlayModePage, 0), 1);
  EXPECT_EQ(file_.log, (Log{"StartPage 0 0,0", "EndPage"}));

  HookScript stop;
  // Call 0 lets StartPage play and call 1 stops at the next record, so PlayRecords gives 0 and
  // EndPage is never reached.
  stop.stopAt = 1;
  EXPECT_EQ(play(stop, PlayModePage, 0), 0);
  EXPECT_EQ(file_.log, Log{"StartPage 0 0,0"});

  HookScript reread;
  // Call 0 rewinds to StartPage and call 1 gets that record again; as 1 is not rereadAt, it plays
  // this time and the page goes on as usual.
  reread.rereadAt = 0;
  EXPECT_EQ(play(reread, PlayModePage, 0), 1);
  ASSERT_GE(reread.opcodes.size(), 2u);
  EXPECT_EQ(reread.opcodes[0], OpStartPage);
  EXPECT_EQ(reread.opcodes[1], OpStartPage) << "the same record again";
  EXPECT_EQ(file_.log.front(), "StartPage 0 0,0");

  HookScript skip;
  // The record that ends the data is skipped like the rest, so it cannot end the play. Reading
  // runs on through the trailer, whose end is the last opcode the hook sees.
  skip.result = HookSkip;
  EXPECT_EQ(play(skip, PlayModeAll, 0), 0) << "skipping the end too runs into the end of the file";
  EXPECT_TRUE(file_.log.empty());
  EXPECT_EQ(skip.opcodes.back(), OpTrailerEnd);

  // With the slot empty the decision falls to FilterRecord, whose default plays StartPage and
  // EndPage.
  file_.ClearCallback(0);
  file_.log.clear();
  EXPECT_EQ(file_.PlayRecords(PlayModePage, 0), 1);
  EXPECT_EQ(file_.log.size(), 2u) << "FilterRecord plays everything";
  EXPECT_EQ(file_.SetCallback(2, nullptr, 0), 0);
}

// A back end that pauses as the converter does: it remembers where the
// record's header is, lets the file move, puts it back and asks for the
// record again; and one that skips a record.
class FilteringFile : public CLoggingFile {
 public:
  int FilterRecord(RecordDescriptor* record) override {
    seen.push_back(record->opcode);
    // The flag limits the reread to one. Without it the same record would be asked for again
    // forever.
    if (record->opcode == rereadOpcode && !reread) {
      reread = true;
      // Going to the end of the file first makes sure the position was really lost, so the second
      // seek alone brings the record back.
      if (!Seek(0, FILE_END) || !Seek(static_cast<LONG>(record->headerOffset), FILE_BEGIN)) return HookStop;
      return HookReread;
    }
    return record->opcode == skipOpcode ? HookSkip : HookPlay;
  }
  // Logged so that a record that was seen can be told from one that was played.
  int FillRect(const BYTE*) override {
    log.push_back("FillRect");
    return 1;
  }
  BYTE rereadOpcode = 0;
  BYTE skipOpcode = 0;
  bool reread = false;
  std::vector<int> seen;
};

TEST_F(PlaybackTest, FilterRecordRereadsARecordOrSkipsIt) {
  size_t first = 0;
  const fixtures::Bytes job = OnePageWith([](SpoolBuilder& b) { b.FillRect(0xF0, Rect16{0, 0, 10, 10}); }, &first);
  // The two lists differ on purpose: a reread FillRect is seen twice and logged once, a skipped
  // one is seen once and not logged.
  const struct {
    BYTE reread, skip;
    std::vector<int> seen;
    Log log;
  } cases[] = {
      {OpFillRect, 0, {OpStartPage, OpFillRect, OpFillRect, OpEndPage}, {"StartPage 0 0,0", "FillRect", "EndPage"}},
      {0, OpFillRect, {OpStartPage, OpFillRect, OpEndPage}, {"StartPage 0 0,0", "EndPage"}},
  };
  for (const auto& c : cases) {
    // A new object for each case, since its reread flag stays set once used.
    FilteringFile file;
    file.rereadOpcode = c.reread;
    file.skipOpcode = c.skip;
    ASSERT_TRUE(file.Open(Put(job).c_str(), 0, 0, nullptr));
    file.log.clear();
    EXPECT_EQ(file.PlayRecords(PlayModePage, 0), 1);
    EXPECT_EQ(file.seen, c.seen);
    EXPECT_EQ(file.log, c.log) << "a reread record is played once, a skipped one never";
  }
}

class ThrowingFile : public CLoggingFile {
 public:
  int EndPage() override { throw std::runtime_error("a handler failed"); }
};

TEST_F(PlaybackTest, AnExceptionInAnOperationIsReportedWithTheRecord) {
  ThrowingFile file;
  size_t end = 0;
  // Nothing is written on the page, so the offset returned for its first record is that of
  // EndPage, the record whose handler throws.
  ASSERT_TRUE(file.Open(Put(OnePageWith([](SpoolBuilder&) {}, &end)).c_str(), 0, 0, nullptr));
  // The exception must not leave PlayRecords: it becomes a return of 0 and one error of code 7.
  EXPECT_EQ(file.PlayRecords(PlayModePage, 0), 0);
  EXPECT_EQ(file.errors, std::vector<int>{7});
  char text[40];
  // The report names the failing record by opcode, 6 for EndPage, and by header offset in eight
  // hex digits.
  std::snprintf(text, sizeof text, "opcode 6 at offset %08zx", end);
  EXPECT_TRUE(Reported(text)) << Reports();
}

TEST_F(PlaybackTest, ExtendedPageStartsHandOnTheirFlagsAndValue) {
  SpoolBuilder builder;
  builder.StartDoc();
  // The log shows both numbers in decimal after the page index, so 0x80 and 300 come out as
  // "128,300".
  builder.StartPageEx({}, 0x80, 300);
  builder.EndPage();
  builder.StartPageEx({}, 0, 0, true);
  builder.EndPage();
  builder.EndDoc();
  ASSERT_TRUE(file_.Open(Put(builder.Finish()).c_str(), 0, 0, nullptr));
  file_.log.clear();
  EXPECT_EQ(file_.PlayRecords(PlayModeAll, 0), 1);
  EXPECT_EQ(file_.log, (Log{"StartDoc", "StartPage 0 128,300", "EndPage", "StartPage 1 0,0", "EndPage", "EndOfData"}));
}

TEST_F(PlaybackTest, TrailersOfFormat10MayEndOnTheBareOffsetButNotLater) {
  for (const uint32_t version : {10u, 11u}) {
    JobOptions options;
    options.formatVersion = version;
    TrailerContents trailer;
    trailer.layout = TrailerLayout::BareOffset;
    trailer.jobName = "named";
    CLoggingFile file;
    const bool opened = file.Open(Put(PagesJob(options, 1, trailer)).c_str(), 0, 0, nullptr);
    // The two jobs differ in version alone: 10 accepts the bare offset at the end, 11 refuses it.
    EXPECT_EQ(opened, version == 10) << version << Reports();
    if (!opened) continue;
    file.log.clear();
    EXPECT_EQ(file.PlayRecords(PlayModeTrailer, 0), 1);
    // No EndTrailer follows the name, because a trailer ending on the bare offset has no end
    // record to play.
    EXPECT_EQ(file.log, Log{"JobName named"});
  }
}

TEST_F(PlaybackTest, TheObjectPrePassRunsAtOpenWhenIdsAreNotOffsets) {
  JobOptions options;
  options.idsAreOffsets = false;
  // Opened directly and not through the fixture's Open, which would clear the log entries that
  // this test is about.
  ASSERT_TRUE(file_.Open(Put(PagesJob(options, 3, {})).c_str(), 0, 0, nullptr)) << Reports();
  EXPECT_EQ(file_.log, (Log{"EndTrailer", "StartDoc"})) << "the prologue first, then the pass plays no pages";
  // The counter holds the index of the last page started: three starts take it through 0 and 1 to
  // 2.
  EXPECT_EQ(file_.GetPageCounter(), 2) << "the pass counted the page starts";
  file_.log.clear();
  EXPECT_EQ(file_.PlayRecords(PlayModeObjects, 0), 1);
  EXPECT_TRUE(file_.log.empty()) << "once per file";
}

}  // namespace
}  // namespace vqxtest
