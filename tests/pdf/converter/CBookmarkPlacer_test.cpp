// The bookmarks of a conversion: heading detection, candidates, the user's
// tracked edits and the outline tree they make.
#include "pdf/converter/CBookmarkPlacer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pdf/converter/HeadingMatch.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {
namespace {

// Records what the placer hands on, in order.
class RecordingOutput : public IBookmarkOutput {
 public:
  // An item is filled in two steps: SendToSheet appends it with the sheet's parent, then
  // AddOutline completes the last one. The placer must therefore call them in that order for each
  // bookmark. With failOutline set, the item stays in the list with an empty title.
  struct Item {
    std::string title;
    std::u16string titleW;  // empty when none was given
    // Tells a null UTF-16 title from an empty one, since titleW is empty in both cases.
    bool hasTitleW;
    int page, parent, top, paperHeight;
    int sheetParent;  // the parent the sheet was told
  };
  bool IsStopRequested() override { return stop; }
  // Returns the item's index in `items`, which comes back as `parent` for its children. Tree
  // relies on this to find a parent's title.
  int AddOutline(LPCSTR title, LPCWSTR titleW, int page, int parent, int top, int paperHeight) override {
    if (failOutline) return -1;
    items.back().title = title;
    items.back().hasTitleW = titleW != nullptr;
    if (titleW) items.back().titleW = titleW;
    items.back().page = page;
    items.back().parent = parent;
    items.back().top = top;
    items.back().paperHeight = paperHeight;
    return static_cast<int>(items.size()) - 1;
  }
  // The sheet's indices start at 100 and the outline's at 0, so the first bookmark is 100 for the
  // sheet and 0 for the outline. A placer that handed one number space to the other would show up
  // in sheetParent.
  int SendToSheet(const CBookmark& bookmark) override {
    items.push_back(Item{});
    items.back().sheetParent = bookmark.parent;
    return 100 + static_cast<int>(items.size()) - 1;
  }
  // "title<parent title" per item, for tree comparisons.
  std::vector<std::string> Tree() const {
    std::vector<std::string> tree;
    for (const Item& item : items) {
      // A negative parent means the top level and adds no suffix. Depth is not printed, so titles
      // within one test should differ for the comparison to be clear.
      tree.push_back(item.title + (item.parent >= 0 ? "<" + items[static_cast<size_t>(item.parent)].title : ""));
    }
    return tree;
  }

  bool stop = false;
  bool failOutline = false;
  std::vector<Item> items;
};

constexpr char kFile[] = "C:\\Jobs\\report.spl";

// The metrics feed the expected places: a candidate at y 200 ends at 200 + 50 = 250, and its top
// on the paper is 200 + 30 - 40 = 190. The font height also sets how far a following line may lie
// and still merge.
CandidateSource Source(int pageInFile = 0, int documentPage = 0) {
  CandidateSource source;
  source.spoolFile = kFile;
  source.pageInFile = pageInFile;
  source.documentPage = documentPage;
  source.hasFont = true;
  source.fontHeight = 50;
  source.fontAscent = 40;
  source.printableTop = 30;
  source.paperHeight = 3300;
  return source;
}

class CBookmarkPlacerTest : public MachineTest {
 protected:
  // Declared before the placer, which is given its address: members are built in this order and
  // destroyed in reverse, so the output outlives the placer.
  RecordingOutput output;
  CBookmarkPlacer placer{&output};
};

// With a height of 50, a run at y 100 ends at 150, and half a height more is 175. A run at 174
// still joins the heading and one at 175 starts its own, so the limit itself is excluded.
TEST_F(CBookmarkPlacerTest, CandidatesOfAPageMergeOrStandAlone) {
  const struct {
    const char* name;
    std::vector<std::pair<int, const char*>> runs;  // y, text
    std::vector<std::string> titles;
  } cases[] = {
      {"two runs on one line", {{100, "Chapter"}, {100, "One"}}, {"Chapter One"}},
      {"the next line within half a height", {{100, "A long"}, {174, "heading"}}, {"A long heading"}},
      {"a line further down", {{100, "First"}, {175, "Second"}}, {"First", "Second"}},
      {"a line above", {{100, "Lower"}, {60, "Upper"}}, {"Upper", "Lower"}},
      {"spaces only", {{100, "   "}, {300, "  Padded  "}}, {"Padded"}},
  };
  for (const auto& c : cases) {
    // A fresh output and placer per case, so no candidate or open outline level is carried into
    // the next one.
    RecordingOutput out;
    CBookmarkPlacer bookmarks(&out);
    ASSERT_EQ(bookmarks.Start(nullptr, 0), 1);
    bookmarks.StartPage();
    // A run of spaces is accepted with 1 as well, yet it leaves no title behind. The padded run
    // shows that titles are trimmed at both ends.
    for (const auto& [y, text] : c.runs) ASSERT_EQ(bookmarks.AddCandidate(Source(), 0, y, text, nullptr), 1);
    ASSERT_EQ(bookmarks.PlacePageCandidates(), 1);
    std::vector<std::string> titles;
    for (const auto& item : out.items) titles.push_back(item.title);
    EXPECT_EQ(titles, c.titles) << c.name;
  }
}

TEST_F(CBookmarkPlacerTest, ACandidateCarriesItsPlaceAndBothTitles) {
  ASSERT_EQ(placer.Start(nullptr, 0), 1);
  // Without an ANSI title the placer makes one from the UTF-16 text, after trimming: U+00E9
  // becomes the single byte 0xE9.
  ASSERT_EQ(placer.AddCandidate(Source(3, 7), 0, 200, nullptr, u"  Caf\u00e9 "), 1);
  ASSERT_EQ(placer.Candidates().size(), 1u);
  const CPdfBookmark& candidate = placer.Candidates()[0];
  EXPECT_STREQ(candidate.title, "Caf\xe9");
  EXPECT_EQ(std::u16string(candidate.titleW), u"Caf\u00e9");
  EXPECT_EQ(candidate.pageInFile, 3);
  EXPECT_EQ(candidate.documentPage, 7);
  EXPECT_EQ(candidate.y, 200);
  EXPECT_EQ(candidate.yEnd, 250);
  EXPECT_EQ(candidate.top, 200 + 30 - 40);
  EXPECT_EQ(candidate.paperHeight, 3300);
  // The job's bookmark has no place on the page.
  ASSERT_EQ(placer.AddCandidate(Source(3, 7), 0, 0, "Job", nullptr), 1);
  // The job's candidate at y 0 stays separate from the heading at y 200. It is added second but
  // placed first, because placing a page sorts its candidates by y.
  ASSERT_EQ(placer.Candidates().size(), 2u);
  EXPECT_EQ(placer.Candidates()[1].top, 0);
  EXPECT_EQ(placer.Candidates()[1].paperHeight, 0);
  ASSERT_EQ(placer.PlacePageCandidates(), 1);
  ASSERT_EQ(output.items.size(), 2u);
  EXPECT_EQ(output.items[0].title, "Job") << "sorted by y";
  EXPECT_EQ(output.items[1].titleW, u"Caf\u00e9");
  EXPECT_TRUE(output.items[1].hasTitleW);
}

TEST_F(CBookmarkPlacerTest, AMergedUtf16TitleIsCutAt255) {
  ASSERT_EQ(placer.Start(nullptr, 0), 1);
  const std::u16string first(200, u'a');
  const std::u16string second(200, u'b');
  // Both runs lie at y 100, so they merge with one space between them. The UTF-16 title takes 200
  // + 1 + 54 = 255 characters, while the ANSI title holds 200 + 1 + 200 = 401.
  ASSERT_EQ(placer.AddCandidate(Source(), 0, 100, nullptr, first.c_str()), 1);
  ASSERT_EQ(placer.AddCandidate(Source(), 0, 100, nullptr, second.c_str()), 1);
  ASSERT_EQ(placer.Candidates().size(), 1u);
  const std::u16string merged = placer.Candidates()[0].titleW;
  EXPECT_EQ(merged.size(), 255u);
  EXPECT_EQ(merged, first + u" " + second.substr(0, 54));
  EXPECT_EQ(std::strlen(placer.Candidates()[0].title), 401u) << "the ANSI title keeps everything";
}

TEST_F(CBookmarkPlacerTest, LevelsMakeTheTree) {
  ASSERT_EQ(placer.Start(nullptr, 0), 1);
  // A first heading one level down has nothing to hang from.
  ASSERT_EQ(placer.AddCandidate(Source(0, 0), 1, 100, "Orphan", nullptr), 1);
  ASSERT_EQ(placer.PlacePageCandidates(), 1);
  // A level 1 heading with no open level 0 is dropped without failing the page, which still
  // returns 1.
  EXPECT_TRUE(output.items.empty());
  // With job bookmarks, the headings start one level below the job's.
  placer.StartPage();
  ASSERT_EQ(placer.AddCandidate(Source(0, 1), 0, 0, "Job", nullptr), 1);
  ASSERT_EQ(placer.AddCandidate(Source(0, 1), 1, 100, "Part A", nullptr), 1);
  ASSERT_EQ(placer.AddCandidate(Source(0, 1), 2, 300, "Section A1", nullptr), 1);
  ASSERT_EQ(placer.AddCandidate(Source(0, 1), 3, 500, "Section A1a", nullptr), 1);
  ASSERT_EQ(placer.AddCandidate(Source(0, 1), 1, 700, "Part B", nullptr), 1);
  ASSERT_EQ(placer.PlacePageCandidates(), 1);
  placer.StartPage();
  // "Part B" at level 1 closed the earlier levels 2 and 3, so a level 3 heading finds no level 2
  // parent and is dropped. "Section B1" at level 2 then hangs from "Part B", which shows that open
  // levels last across a page change.
  ASSERT_EQ(placer.AddCandidate(Source(1, 2), 3, 100, "Too deep", nullptr), 1);
  ASSERT_EQ(placer.AddCandidate(Source(1, 2), 2, 200, "Section B1", nullptr), 1);
  ASSERT_EQ(placer.PlacePageCandidates(), 1);
  const std::vector<std::string> want = {
      "Job", "Part A<Job", "Section A1<Part A", "Section A1a<Section A1", "Part B<Job", "Section B1<Part B"};
  EXPECT_EQ(output.Tree(), want);
  // "Part A" has outline parent 0 but sheet parent 100, the value SendToSheet gave for "Job".
  EXPECT_EQ(output.items[1].sheetParent, 100) << "the sheet hears of the parent by its own index";
  EXPECT_EQ(output.items[0].sheetParent, -1);
}

TEST_F(CBookmarkPlacerTest, PageBookmarksSortAfterOthersAtTheSamePlace) {
  // The user's page bookmark, found again at the top of its page, keeps its
  // flags; offered before the job's bookmark, it is still placed after it.
  CBookmark pageMark;
  pageMark.level = 1;
  pageMark.title = "User page";
  pageMark.spoolFile = kFile;
  pageMark.pageInFile = 0;
  pageMark.flags = CBookmark::kModified | CBookmark::kPageBookmark;
  // The candidate offered below at the same file, page and y takes over the tracked title and
  // flags, so "Page text" appears as "User page".
  ASSERT_EQ(placer.Start(&pageMark, 1), 1);
  ASSERT_EQ(placer.AddCandidate(Source(), 1, 0, "Page text", nullptr), 1);
  ASSERT_EQ(placer.AddCandidate(Source(), 0, 0, "Job", nullptr), 1);
  ASSERT_EQ(placer.Candidates().size(), 2u);
  // Before the page is placed, candidates keep the order in which they were offered, so the page
  // bookmark is still first here.
  EXPECT_TRUE(placer.Candidates()[0].IsPageBookmark());
  ASSERT_EQ(placer.PlacePageCandidates(), 1);
  // Both lie at y 0, so y alone cannot order them. Placed first, the level 1 page bookmark would
  // find no level 0 parent and be lost, as "Orphan" is in LevelsMakeTheTree.
  const std::vector<std::string> want = {"Job", "User page<Job"};
  EXPECT_EQ(output.Tree(), want);
}

TEST_F(CBookmarkPlacerTest, TrackedEditsAreReproduced) {
  CBookmark retitled;
  retitled.level = 0;
  retitled.title = "New title";
  retitled.spoolFile = "c:\\jobs\\REPORT.SPL";  // the file is compared without case
  retitled.pageInFile = 0;
  // A tracked bookmark covers the span y to yEnd, so the heading offered at 120 is found within
  // 100 to 150 although it no longer starts at 100.
  retitled.y = 100;
  retitled.yEnd = 150;
  retitled.flags = CBookmark::kModified;
  CBookmark deleted = retitled;
  deleted.y = 300;
  // With yEnd at -1 there is no span, and the match is on y 300 itself.
  deleted.yEnd = -1;
  deleted.flags = CBookmark::kModified | CBookmark::kDeleted;
  CBookmark moved = retitled;
  moved.title = "Moved";
  moved.y = 500;
  moved.flags = CBookmark::kModified | CBookmark::kMoved;
  // Moved under "Kept" (page 1, y 100), after nothing.
  moved.parentAnchor.spoolFile = kFile;
  moved.parentAnchor.pageInFile = 1;
  moved.parentAnchor.y = 100;
  // Known to the page, but never touched by the user: it changes nothing.
  CBookmark untouched = retitled;
  untouched.title = "Untouched";
  untouched.pageInFile = 1;
  untouched.y = 400;
  untouched.yEnd = -1;
  // Without kModified the record does not replace what the page says, so the heading at y 400
  // keeps the title "Last".
  untouched.flags = 0;
  const CBookmark tracked[] = {retitled, deleted, moved, untouched};
  ASSERT_EQ(placer.Start(tracked, 4), 1);

  placer.StartPage();
  ASSERT_EQ(placer.AddCandidate(Source(0, 0), 0, 120, "Old title", nullptr), 1);  // within 100..150
  ASSERT_EQ(placer.AddCandidate(Source(0, 0), 0, 300, "Deleted", nullptr), 1);
  ASSERT_EQ(placer.AddCandidate(Source(0, 0), 0, 500, "Moved away", nullptr), 1);
  ASSERT_EQ(placer.PlacePageCandidates(), 1);
  placer.StartPage();
  ASSERT_EQ(placer.AddCandidate(Source(1, 1), 0, 100, "Kept", nullptr), 1);
  ASSERT_EQ(placer.AddCandidate(Source(1, 1), 0, 400, "Last", nullptr), 1);
  ASSERT_EQ(placer.PlacePageCandidates(), 1);
  ASSERT_EQ(placer.Finish(), 1);

  // Four edits are visible here: "Old title" is renamed, "Deleted" is gone, "Moved away" has left
  // page 0 and returns as "Moved" under "Kept", and "Last" is unchanged.
  const std::vector<std::string> want = {"New title", "Kept", "Moved<Kept", "Last"};
  EXPECT_EQ(output.Tree(), want);
  EXPECT_EQ(output.items[0].titleW, u"New title") << "the tracked title, in both forms";
  EXPECT_FALSE(output.items[2].hasTitleW) << "placed by its anchors: the ANSI title only";
}

TEST_F(CBookmarkPlacerTest, MovedBookmarksFollowTheirPreviousSibling) {
  // The user moved "Appendix" to follow "Intro" at the top level, and
  // "Note" under "Intro" after nothing.
  CBookmark appendix;
  appendix.level = 0;
  appendix.title = "Appendix";
  appendix.spoolFile = kFile;
  appendix.pageInFile = 5;
  appendix.y = 100;
  appendix.flags = CBookmark::kModified | CBookmark::kMoved;
  appendix.previousAnchor.spoolFile = kFile;
  appendix.previousAnchor.pageInFile = 0;
  appendix.previousAnchor.y = 100;
  CBookmark note = appendix;
  note.title = "Note";
  note.pageInFile = 6;
  // With no previous sibling the bookmark becomes the first child of its parent, ahead of "Intro
  // detail", which the page itself supplies.
  note.previousAnchor.Clear();
  note.parentAnchor.spoolFile = kFile;
  note.parentAnchor.pageInFile = 0;
  note.parentAnchor.y = 100;
  // Pages 5 and 6 are not offered in this test, so both records are placed from their anchors
  // alone and not from a heading found on a page.
  const CBookmark tracked[] = {appendix, note};
  ASSERT_EQ(placer.Start(tracked, 2), 1);
  ASSERT_EQ(placer.AddCandidate(Source(0, 0), 0, 100, "Intro", nullptr), 1);
  ASSERT_EQ(placer.AddCandidate(Source(0, 0), 1, 300, "Intro detail", nullptr), 1);
  ASSERT_EQ(placer.PlacePageCandidates(), 1);
  placer.StartPage();
  ASSERT_EQ(placer.AddCandidate(Source(1, 1), 0, 100, "Body", nullptr), 1);
  ASSERT_EQ(placer.PlacePageCandidates(), 1);
  ASSERT_EQ(placer.Finish(), 1);
  // "Appendix" waits until the subtree of "Intro" is complete.
  const std::vector<std::string> want = {"Intro", "Note<Intro", "Intro detail<Intro", "Appendix", "Body"};
  EXPECT_EQ(output.Tree(), want);
  EXPECT_EQ(output.items[3].page, -1) << "the tracked record keeps its own page";
}

TEST_F(CBookmarkPlacerTest, AMovedBookmarkAnchoredToItsOwnPlaceIsPlacedOnce) {
  // A page bookmark (y 0) moved under the job bookmark of the same page:
  // its parent anchor is its own source position. Two placed bookmarks at
  // that position (the job's and a page bookmark) could both adopt it.
  CBookmark pageMark;
  pageMark.level = 1;
  pageMark.title = "Page mark";
  pageMark.spoolFile = kFile;
  pageMark.pageInFile = 0;
  pageMark.y = 0;
  pageMark.flags = CBookmark::kModified | CBookmark::kMoved | CBookmark::kPageBookmark;
  pageMark.parentAnchor.spoolFile = kFile;
  pageMark.parentAnchor.pageInFile = 0;
  CBookmark sibling = pageMark;
  sibling.title = "After job";
  sibling.pageInFile = 0;
  sibling.parentAnchor.Clear();
  // This anchor names the same place as the page mark's parent anchor, so one placed bookmark has
  // to serve both a child and a following sibling.
  sibling.previousAnchor.spoolFile = kFile;
  sibling.previousAnchor.pageInFile = 0;
  sibling.previousAnchor.y = 0;
  const CBookmark tracked[] = {pageMark, sibling};
  ASSERT_EQ(placer.Start(tracked, 2), 1);
  ASSERT_EQ(placer.AddCandidate(Source(0, 0), 0, 0, "Job one", nullptr), 1);
  ASSERT_EQ(placer.PlacePageCandidates(), 1);
  placer.StartPage();
  // The second job has the same file, page in file and y as the first and differs only in its
  // document page. The anchors match it too, so a record that was not marked as placed would
  // appear twice.
  ASSERT_EQ(placer.AddCandidate(Source(0, 1), 0, 0, "Job two", nullptr), 1);
  ASSERT_EQ(placer.PlacePageCandidates(), 1);
  ASSERT_EQ(placer.Finish(), 1);
  // "After job" has level 1 from the copied record but lands at the top level: its place follows
  // from its previous sibling, not from its stored level.
  const std::vector<std::string> want = {"Job one", "Page mark<Job one", "After job", "Job two"};
  EXPECT_EQ(output.Tree(), want);
}

TEST_F(CBookmarkPlacerTest, AStopOrAFailedOutlineFailsThePlacement) {
  ASSERT_EQ(placer.Start(nullptr, 0), 1);
  ASSERT_EQ(placer.AddCandidate(Source(), 0, 100, "Heading", nullptr), 1);
  output.stop = true;
  // A requested stop is reported as 0, the same result as a failed outline entry.
  EXPECT_EQ(placer.PlacePageCandidates(), 0);
  output.stop = false;
  output.failOutline = true;
  ASSERT_EQ(placer.AddCandidate(Source(), 0, 100, "Heading", nullptr), 1);
  EXPECT_EQ(placer.PlacePageCandidates(), 0);
  // A bookmark whose outline entry failed is not recorded as placed, so nothing later can take it
  // for a parent.
  EXPECT_TRUE(placer.Placed().empty());
}

// The formula is height * 720 / dpi without regard to sign: 50 at 300 dpi gives 120, and 51 gives
// 122.4, rounded up to 123. A resolution of 0 gives 0 instead of dividing by it, and a result past
// 32 bits is held at INT32_MAX.
TEST(HeadingMatch, HeightsInTenthsOfAPointRoundUp) {
  EXPECT_EQ(HeadingHeightOf(-50, 300), 120);
  EXPECT_EQ(HeadingHeightOf(50, 300), 120);
  EXPECT_EQ(HeadingHeightOf(51, 300), 123);
  EXPECT_EQ(HeadingHeightOf(16, 72), 160);
  EXPECT_EQ(HeadingHeightOf(16, 0), 0);
  EXPECT_EQ(HeadingHeightOf(INT32_MIN, 1), INT32_MAX);
}

TEST(HeadingMatch, FormatTable) {
  auto format = [](LONG height, LONG weight, BYTE italic, const char* face) {
    HeadingFormat f;
    // Clears the padding and the rest of the face name too. The strncpy below may use the whole
    // field, so a face must be shorter than it to stay terminated.
    std::memset(&f, 0, sizeof f);
    f.height = height;
    f.weight = weight;
    f.italic = italic;
    std::strncpy(f.face, face, sizeof f.face);
    return f;
  };
  HeadingFormat formats[kHeadingLevelCount];
  std::memset(formats, 0, sizeof formats);
  formats[0] = format(160, 700, 0, "DejaVu Sans");
  formats[1] = format(120, 700, 0, "DejaVu Sans");
  // A 12 point bold font must pass over this entry even where the face fits, and go on to the next
  // format that matches.
  formats[1].unavailable = 1;            // a level that does not occur
  formats[2] = format(120, 700, 0, "");  // any face
  formats[3] = format(120, 400, 1, "Liberation Serif");

  // The clip value 0x80 is CLIP_EMBEDDED. Such a font carries a temporary face name, so the name
  // passed beside it is the one compared with the formats.
  auto font = [](LONG height, LONG weight, BYTE italic, const char* face, BYTE clip = 0) {
    LOGFONTA f = {};
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfItalic = italic;
    f.lfClipPrecision = clip;
    f.lfQuality = 2;
    std::strncpy(f.lfFaceName, face, sizeof f.lfFaceName - 1);
    return f;
  };
  const struct {
    const char* name;
    LOGFONTA font;
    const char* embedded;
    int level;
  } cases[] = {
      {"16 pt bold", font(-67, 700, 0, "DejaVu Sans"), nullptr, 1},  // 16.08 pt at 300 dpi
      {"16 pt heavy counts as bold", font(-67, 900, 0, "DejaVu Sans"), nullptr, 1},
      {"16 pt regular", font(-67, 400, 0, "DejaVu Sans"), nullptr, 0},
      {"12 pt bold, any face", font(-50, 700, 0, "Liberation Sans"), nullptr, 3},
      {"12 pt italic serif", font(-50, 400, 1, "Liberation Serif"), nullptr, 4},
      {"embedded under its own name", font(-50, 400, 1, "~VQ1A.tmp", 0x80), "Liberation Serif", 4},
      {"embedded under another name", font(-50, 400, 1, "~VQ1A.tmp", 0x80), "DejaVu Serif", 0},
      {"a different size", font(-60, 400, 1, "Liberation Serif"), nullptr, 0},
  };
  for (const auto& c : cases) {
    // The result is the index of the matching format plus one, or 0 for none. A height of 67 is
    // 160.8 tenths of a point and still matches 160, so sizes need not agree to the tenth, while
    // 60 gives 144 and matches nothing.
    EXPECT_EQ(MatchHeadingFormat(c.font, 300, formats, 4, c.embedded), c.level) << c.name;
  }
  EXPECT_EQ(MatchHeadingFormat(font(-67, 700, 0, "DejaVu Sans"), 300, formats, 0, nullptr), 0) << "no formats";
}

}  // namespace
}  // namespace vqxtest
