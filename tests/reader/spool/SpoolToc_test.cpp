// The TOC: the native form checked whole, the older forms converted into
// the native one (the same page described in every form gives the same
// TOC, but for the fields an older form lacks), blank pages filled from
// their neighbours, and every broken TOC refused.
#include "reader/spool/SpoolToc.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reader/spool/CRecordStream.h"
#include "reader/spool/SpoolTrailer.h"
#include "testing/SpoolBuilder.h"
#include "testing/SpoolJobs.h"
#include "tests/reader/spool_fixture.h"

using namespace fixtures;

namespace {

// Loads the TOC met in the trailer, as the file object will.
class TocLoader : public CTrailerVisitor {
 public:
  explicit TocLoader(CRecordStream& stream) : stream_(stream) {}
  // Frees what the load stored. After a refused load toc is still null, and that null goes to
  // FreeToc.
  ~TocLoader() override { FreeToc(toc); }
  bool OnTrailerRecord(const SpoolRecord& record) override {
    if (record.header.opcode != OpToc) return true;
    // An older TOC is converted by reading other records of the same stream, while the trailer is
    // still being walked. The position on return must therefore be the one from before the call.
    const DWORD before = stream_.GetPosition();
    status = LoadToc(record.body, record.length, stream_, &toc, &size);
    positionKept = stream_.GetPosition() == before;
    return status == TocStatus::Ok;
  }
  CRecordStream& stream_;
  // Starts as a failure, so a trailer in which no TOC is met cannot pass for a successful load in
  // the tests that expect Ok.
  TocStatus status = TocStatus::Malformed;
  TocHeader* toc = nullptr;
  DWORD size = 0;
  bool positionKept = false;
};

class SpoolTocTest : public vqxtest::SpoolTest {
 protected:
  // Reads the trailer of the bytes and loads its TOC.
  TocLoader& Load(const Bytes& bytes, uint32_t version, TrailerStatus expected = TrailerStatus::Ok) {
    // A second Load in one test replaces both the stream and the loader, which frees the earlier
    // TOC and leaves the earlier reference dangling. Anything still needed from the first load has
    // to be copied out before.
    stream_ = std::make_unique<CRecordStream>(OpenBytes(bytes), version);
    EXPECT_EQ(stream_->Init(), RecordStatus::Ok);
    loader_ = std::make_unique<TocLoader>(*stream_);
    EXPECT_EQ(ReadTrailer(*stream_, *loader_), expected);
    return *loader_;
  }
  std::unique_ptr<CRecordStream> stream_;
  // Declared after stream_ and so destroyed before it, since the loader holds a reference to the
  // stream.
  std::unique_ptr<TocLoader> loader_;
};

bool SameRect(const SRect& a, const SRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

::testing::AssertionResult RectIs(const SRect& r, int left, int top, int right, int bottom) {
  if (r.left == left && r.top == top && r.right == right && r.bottom == bottom) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// The size is the 52-byte header plus one 28-byte page entry, 80 in all. The job has one portrait
// page, so the landscape rectangle keeps its empty state: left and top at the 16-bit maximum,
// right and bottom at the minimum. The unary plus passes gtest a promoted value instead of a
// reference to the field, so one-byte fields also print as numbers.
TEST_F(SpoolTocTest, NativeTocOfTheOnePageJob) {
  TocLoader& loaded = Load(OnePageJob(), 12);
  ASSERT_EQ(loaded.status, TocStatus::Ok);
  const TocHeader* toc = loaded.toc;
  EXPECT_EQ(loaded.size, 80u);
  EXPECT_EQ(+toc->format, 5);
  EXPECT_EQ(+toc->flags, kTocIdsAreOffsets);
  EXPECT_EQ(+toc->largestRecord, 128u);
  EXPECT_EQ(+toc->brushCount, 1u);
  EXPECT_EQ(+toc->fontCount, 1u);
  EXPECT_EQ(+toc->embeddedFontCount, 0u);
  EXPECT_EQ(+toc->largestSubpath, 2u);
  EXPECT_EQ(+toc->largestClipList, 0u);
  EXPECT_EQ(+toc->resolution, 300);
  EXPECT_TRUE(RectIs(toc->portraitContent, 100, 100, 600, 501));
  EXPECT_TRUE(RectIs(toc->landscapeContent, 32767, 32767, -32768, -32768));
  ASSERT_EQ(+toc->pageCount, 1u);
  const TocPageEntry& page = TocEntries(toc)[0];
  EXPECT_EQ(+page.offset, 166u);
  EXPECT_EQ(+page.paperId, 1);
  EXPECT_EQ(+page.orientation, 1);
  EXPECT_EQ(+page.flags, 0);
  EXPECT_EQ(+page.paperWidth, 2550);
  EXPECT_EQ(+page.paperLength, 3300);
  EXPECT_TRUE(RectIs(page.pageRect, 50, 50, 2500, 3250));
  EXPECT_TRUE(RectIs(page.contentRect, 100, 100, 600, 501));
}

// One landscape A4 page that reads the destination, with a few objects,
// a three-point path and a clip list of two rectangles.
Bytes SamePage(uint32_t version, TocLayout layout, uint32_t* pageOffset) {
  // The contents are picked so that each expected figure can be told from a default: two brushes,
  // a largest subpath of 3, a largest clip list of 2, and page flags of 1, so a form that drops
  // them shows up as 0. The page's own offset goes out through pageOffset, because a job in
  // another form is checked against its own layout and not against the native job's.
  JobOptions options;
  options.formatVersion = version;
  options.toc = layout;
  options.resolution = 600;
  SpoolBuilder b(options);
  b.StartDoc();
  b.Brush(0, 0x00FF00);
  b.Brush(0, 0x0000FF);
  b.Font(FontRecord());
  PageSetup a4;
  a4.paperId = 9;
  a4.orientation = 2;
  a4.paperWidth = 7016;
  a4.paperLength = 4960;
  a4.pageRect = Rect16{100, 100, 6916, 4860};
  a4.flags = 0x01;
  b.StartPage(a4);
  b.ClipRects({Rect16{0, 0, 10, 10}, Rect16{20, 20, 30, 30}});
  b.Path(op::FillPath, 0, {Subpath{0x0B, {Point16{1, 1}, Point16{5, 1}, Point16{5, 5}}}});
  b.EndPage(Rect16{1, 1, 30, 30});
  b.EndDoc();
  *pageOffset = b.Toc().pages[0].offset;
  return b.Finish(OnePageTrailer());
}

// One older form and what it can carry. A field whose bool is false is expected to be 0 after
// conversion, not to hold some leftover value.
struct OldFormCase {
  const char* name;
  uint32_t version;
  TocLayout layout;
  bool hasFlags;          // TOC flags carried over
  bool hasLargestRecord;  // largest record carried over
  bool hasEntryFlags;     // page flags carried over
  bool oneContentRect;    // one content rectangle for both orientations
};

class OldTocForms : public SpoolTocTest, public ::testing::WithParamInterface<OldFormCase> {};

TEST_P(OldTocForms, ConvertToTheNativeToc) {
  const OldFormCase& c = GetParam();
  uint32_t nativeOffset = 0;
  TocLoader& nativeLoad = Load(SamePage(7, TocLayout::Native, &nativeOffset), 7);
  ASSERT_EQ(nativeLoad.status, TocStatus::Ok);
  // The copy is needed because the next Load destroys the loader that owns this TOC. From here on
  // expected points into the vector, not into the loader's memory.
  const std::vector<uint8_t> native(reinterpret_cast<uint8_t*>(nativeLoad.toc),
                                    reinterpret_cast<uint8_t*>(nativeLoad.toc) + nativeLoad.size);
  const TocHeader* expected = reinterpret_cast<const TocHeader*>(native.data());

  uint32_t pageOffset = 0;
  TocLoader& loaded = Load(SamePage(c.version, c.layout, &pageOffset), c.version);
  ASSERT_EQ(loaded.status, TocStatus::Ok);
  EXPECT_TRUE(loaded.positionKept);
  const TocHeader* toc = loaded.toc;
  EXPECT_EQ(loaded.size, 80u);
  EXPECT_EQ(+toc->format, 5);
  // The native value is expected where the form has the field, and 0 where it has not. The counts,
  // the largest subpath and clip list, and the resolution are checked for every form without such
  // a condition.
  EXPECT_EQ(+toc->flags, c.hasFlags ? +expected->flags : 0u);
  EXPECT_EQ(+toc->largestRecord, c.hasLargestRecord ? +expected->largestRecord : 0u);
  EXPECT_EQ(+toc->brushCount, 2u);
  EXPECT_EQ(+toc->fontCount, +expected->fontCount);
  EXPECT_EQ(+toc->embeddedFontCount, +expected->embeddedFontCount);
  EXPECT_EQ(+toc->largestSubpath, 3u);
  EXPECT_EQ(+toc->largestClipList, 2u);
  EXPECT_EQ(+toc->resolution, 600);
  EXPECT_TRUE(SameRect(toc->landscapeContent, expected->landscapeContent));
  // The page is landscape, so the native portrait rectangle is the empty one. A form with a single
  // rectangle cannot tell the orientations apart and puts that rectangle in both places, so its
  // portrait content equals the native landscape content.
  EXPECT_TRUE(
      SameRect(toc->portraitContent, c.oneContentRect ? expected->landscapeContent : expected->portraitContent));
  ASSERT_EQ(+toc->pageCount, 1u);
  const TocPageEntry& page = TocEntries(toc)[0];
  const TocPageEntry& want = TocEntries(expected)[0];
  EXPECT_EQ(+page.offset, pageOffset);
  EXPECT_EQ(+page.paperId, +want.paperId);
  EXPECT_EQ(+page.orientation, +want.orientation);
  EXPECT_EQ(+page.flags, c.hasEntryFlags ? +want.flags : 0);
  EXPECT_EQ(+page.paperWidth, +want.paperWidth);
  EXPECT_EQ(+page.paperLength, +want.paperLength);
  EXPECT_TRUE(SameRect(page.pageRect, want.pageRect));
  EXPECT_TRUE(SameRect(page.contentRect, want.contentRect));
}

// Format 4 runs under versions 7 and 12 with the same expectations, so the layout has to be
// recognised from the TOC's format and not from the job's version alone. The form without a format
// is the one that loses the most: flags, largest record, page flags and the second content
// rectangle.
INSTANTIATE_TEST_SUITE_P(
    Forms, OldTocForms,
    ::testing::Values(OldFormCase{"format_2", 7, TocLayout::Format2, false, true, false, false},
                      OldFormCase{"format_3", 7, TocLayout::Format3, true, true, false, false},
                      OldFormCase{"format_4", 7, TocLayout::Format4, true, true, true, false},
                      OldFormCase{"format_4_in_version_12", 12, TocLayout::Format4, true, true, true, false},
                      OldFormCase{"no_format_word", 4, TocLayout::NoFormat, false, false, false, true}),
    [](const ::testing::TestParamInfo<OldFormCase>& test) { return std::string(test.param.name); });

TEST_F(SpoolTocTest, BlankPagesTakeThePaperOfTheirNeighbours) {
  JobOptions options;
  options.formatVersion = 7;
  // Among the older forms tested above, format 4 is the one that carries page flags. The deleted
  // mark on the A4 page has to reach its entry for this test to mean anything.
  options.toc = TocLayout::Format4;
  SpoolBuilder b(options);
  b.StartDoc();
  PageSetup letter;
  PageSetup a4;
  a4.paperId = 9;
  a4.paperWidth = 2480;
  a4.paperLength = 3508;
  a4.pageRect = Rect16{1, 2, 3, 4};
  a4.flags = 0x02;  // deleted
  // The entries come out as 0 blank, 1 letter, 2 blank, 3 deleted A4, 4 blank. Entry 1 is thus the
  // one usable source of paper for all three blanks.
  b.BlankPage();
  b.StartPage(letter);
  b.EndPage();
  b.BlankPage();
  b.StartPage(a4);
  b.EndPage();
  b.BlankPage();
  b.EndDoc();
  TocLoader& loaded = Load(b.Finish(), 7);
  ASSERT_EQ(loaded.status, TocStatus::Ok);
  ASSERT_EQ(+loaded.toc->pageCount, 5u);
  const TocPageEntry* entries = TocEntries(loaded.toc);
  // The first blank page has nothing before it and takes the next page's
  // paper; the last one passes over the deleted A4 page.
  for (DWORD i : {0u, 2u, 4u}) {
    // The offset stays 0 after filling. That is what still marks the entry as blank, although it
    // now has a paper and a page rectangle.
    EXPECT_EQ(+entries[i].offset, 0u) << i;
    EXPECT_EQ(+entries[i].paperId, 1) << i;
    EXPECT_EQ(+entries[i].paperWidth, 2550) << i;
    EXPECT_TRUE(RectIs(entries[i].pageRect, 50, 50, 2500, 3250)) << i;
  }
  EXPECT_EQ(+entries[3].paperId, 9);

  // With every other entry deleted there is nothing to take.
  entries = TocEntries(loaded.toc);
  for (DWORD i = 0; i < 5; ++i) TocEntries(loaded.toc)[i].flags = kPageDeleted;
  EXPECT_FALSE(FillBlankPageEntry(loaded.toc, 2));
}

// Broken TOCs: every one refused with its reason, never read past its body.
struct BrokenCase {
  const char* name;
  uint32_t version;
  // A function rather than the bytes, so each job is built when its test runs and not while the
  // tests are being registered.
  std::function<Bytes()> make;
  TocStatus expected;
};

class BrokenTocs : public SpoolTocTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenTocs, AreRefused) {
  const BrokenCase& c = GetParam();
  // The Refused result counts here as much as the status. The loader's status starts as Malformed,
  // so for the Malformed cases it alone would not show that a TOC was met and turned down.
  TocLoader& loaded = Load(c.make(), c.version, TrailerStatus::Refused);
  EXPECT_EQ(loaded.status, c.expected);
  EXPECT_EQ(loaded.toc, nullptr);
}

// A format-7 job of one page with a format-4 TOC, and where its parts are.
struct OldJob {
  Bytes bytes;
  size_t tocBody = 0;
  uint32_t pageStart = 0;
  uint32_t fill = 0;
};

OldJob MakeOldJob() {
  JobOptions options;
  options.formatVersion = 7;
  options.toc = TocLayout::Format4;
  SpoolBuilder b(options);
  OldJob job;
  b.StartDoc();
  // Positions are noted just before the record is written, so they are the offsets of the page
  // start and of the fill record.
  job.pageStart = static_cast<uint32_t>(b.Position());
  b.StartPage();
  job.fill = static_cast<uint32_t>(b.Position());
  b.FillRect(0xF0, Rect16{1, 1, 2, 2});
  b.EndPage();
  b.EndDoc();
  // Has to be taken after EndDoc and before Finish, which appends the trailer. It counts on the
  // TOC being the first trailer record in the file.
  job.tocBody = b.Position() + 4 + 2;  // after the back-linked trailer's DWORD 0 and the TOC's header
  job.bytes = b.Finish();
  return job;
}

// Format 4: the OpStartDoc offset at 54, the page count at 58, the first
// entry at 62.
Bytes OldJobWithDword(size_t at, uint32_t value) {
  OldJob job = MakeOldJob();
  PatchDword(job.bytes, job.tocBody + at, value);
  return job.bytes;
}

// The older forms hold offsets that the loader has to follow, which gives them more ways to fail.
// An offset that leads to a record of another kind gives WrongRecord, and one past the end of the
// file gives ReadFailed. Counts that do not fit the body are Malformed in both the old and the
// native form.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenTocs,
    ::testing::Values(
        BrokenCase{"page_count_past_the_body", 12,
                   [] {
                     Bytes job = OnePageJob();
                     // The body starts at 238, behind the two-byte record header at 236, and the
                     // page count is the last DWORD of the 52-byte header. A thousand entries
                     // would need 52 + 28000 bytes, but the body has 80.
                     PatchDword(job, 238 + 48, 1000);
                     return job;
                   },
                   TocStatus::Malformed},
        BrokenCase{"page_count_huge", 12,
                   [] {
                     Bytes job = OnePageJob();
                     // In 32 bits, 52 + 28 * 0xFFFFFFFF wraps round to 24, which would seem to fit
                     // into the 80-byte body. The size check has to notice the overflow.
                     PatchDword(job, 238 + 48, 0xFFFFFFFF);
                     return job;
                   },
                   TocStatus::Malformed},
        BrokenCase{"format_6", 12,
                   [] {
                     Bytes job = OnePageJob();
                     // The first byte of the body holds the format; 6 is one above the native 5.
                     job[238] = 6;
                     return job;
                   },
                   TocStatus::Unsupported},
        BrokenCase{"format_1", 12,
                   [] {
                     Bytes job = OnePageJob();
                     job[238] = 1;
                     return job;
                   },
                   TocStatus::Unsupported},
        BrokenCase{"old_page_count_past_the_body", 7, [] { return OldJobWithDword(58, 2); }, TocStatus::Malformed},
        BrokenCase{"start_doc_is_another_record", 7, [] { return OldJobWithDword(54, MakeOldJob().pageStart); },
                   TocStatus::WrongRecord},
        BrokenCase{"start_doc_past_the_end", 7, [] { return OldJobWithDword(54, 100000); }, TocStatus::ReadFailed},
        BrokenCase{"page_is_another_record", 7, [] { return OldJobWithDword(62, MakeOldJob().fill); },
                   TocStatus::WrongRecord},
        BrokenCase{"page_description_too_short", 7,
                   [] {
                     OldJob job = MakeOldJob();
                     // Just the declared size changes and the bytes behind it stay, so the refusal
                     // comes from the record's length and not from missing data.
                     job.bytes[job.pageStart + 1] = 5;  // the page start's size code
                     return job.bytes;
                   },
                   TocStatus::WrongRecord}),
    [](const ::testing::TestParamInfo<BrokenCase>& test) { return std::string(test.param.name); });

// Each buffer is one byte short of its form's header: 51 against 52 for the native form, 61
// against 62 for format 4. The one-byte call is far too short for either. The stream comes from a
// good job loaded first, so the lengths are the only thing wrong.
TEST_F(SpoolTocTest, BodiesShorterThanTheirHeader) {
  Load(OnePageJob(), 12);
  const Bytes native(51, 0);
  Bytes old(61, 0);
  old[0] = 4;
  TocHeader* toc = nullptr;
  DWORD size = 0;
  Bytes nativeBody = native;
  nativeBody[0] = 5;
  EXPECT_EQ(LoadToc(nativeBody.data(), 51, *stream_, &toc, &size), TocStatus::Malformed);
  EXPECT_EQ(LoadToc(old.data(), 61, *stream_, &toc, &size), TocStatus::Malformed);
  EXPECT_EQ(LoadToc(old.data(), 1, *stream_, &toc, &size), TocStatus::Malformed);
  EXPECT_EQ(toc, nullptr);
}

TEST(TocSize, FitsThirtyTwoBitsOrIsZero) {
  EXPECT_EQ(GetTocSize(0), 52u);
  EXPECT_EQ(GetTocSize(1), 80u);
  // The largest count that fits is 153391687, which gives 4294967288 bytes. One more entry would
  // need 4294967316, past the 32-bit limit of 4294967295, and the function answers 0 instead of a
  // wrapped size.
  EXPECT_EQ(GetTocSize((0xFFFFFFFFu - 52) / 28), 52 + 28 * ((0xFFFFFFFFu - 52) / 28));
  EXPECT_EQ(GetTocSize((0xFFFFFFFFu - 52) / 28 + 1), 0u);
}

}  // namespace
