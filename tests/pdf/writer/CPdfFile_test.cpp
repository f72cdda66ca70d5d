#include "pdf/writer/CPdfFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "platform/kernel/files.h"
#include "platform/kernel/files/faults.h"
#include "platform/user/messagebox.h"
#include "support/base/CMd5.h"
#include "tests/pdf/pdf_fixture.h"

namespace vqxtest {
namespace {

// Existence, not content: the output of a failed finish may still be empty
// on disk (everything was in the write buffer), and an empty leftover is a
// leftover all the same.
bool Exists(const std::string& hostPath) { return std::filesystem::exists(hostPath); }

class CPdfFileTest : public PdfTest {
 protected:
  std::string File(const std::string& name) const { return ReadHostText(HostPdfPath(name)); }
};

TEST_F(CPdfFileTest, DefaultDocumentIsCompleteAndValid) {
  CPdfOptions options;
  options.Title = "Quarterly (draft)";
  options.Author = "A. Writer";
  ASSERT_EQ(WriteDocument("default.pdf", options, 2), 1);
  ExpectQpdfClean("default.pdf");
  const std::string file = File("default.pdf");
  EXPECT_EQ(file.substr(0, 16), "%PDF-1.2\n%\xC0\xC8\xCC\xD2\r\n");

  const ToolResult info = RunTool("pdfinfo '" + HostPdfPath("default.pdf") + "'");
  ASSERT_EQ(info.exitCode, 0) << info.output;
  EXPECT_NE(info.output.find("Title:           Quarterly (draft)"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Creator:         Vellumpage www.quillmark.example"), std::string::npos);
  EXPECT_NE(info.output.find("Producer:        Vellumpage 1.64 (Windows XP)"), std::string::npos);
  EXPECT_NE(info.output.find("Pages:           2"), std::string::npos);
  EXPECT_NE(info.output.find("Encrypted:       no"), std::string::npos);
  EXPECT_NE(ObjectText("default.pdf", 1).find("/CreationDate (D:20240312143005)"), std::string::npos);

  const std::string catalog = ObjectText("default.pdf", 2);
  EXPECT_NE(catalog.find("/PageLayout /SinglePage\n"), std::string::npos) << catalog;
  EXPECT_EQ(catalog.find("/PageMode"), std::string::npos);
  EXPECT_EQ(catalog.find("/OpenAction"), std::string::npos);
  EXPECT_EQ(file.find("/Encrypt"), std::string::npos);

  // Trailer: two equal IDs of 32 hex digits, and as many xref entries as /Size.
  std::smatch id;
  ASSERT_TRUE(std::regex_search(file, id, std::regex("/ID \\[<([0-9A-F]{32})><([0-9A-F]{32})>\\]")));
  EXPECT_EQ(id[1], id[2]);
  std::smatch size, xref;
  ASSERT_TRUE(std::regex_search(file, size, std::regex("/Size (\\d+)\n")));
  ASSERT_TRUE(std::regex_search(file, xref, std::regex("xref\n0 (\\d+)\n((?:\\d{10} \\d{5} [fn]\r\n)+)trailer")));
  EXPECT_EQ(size[1], xref[1]);
  EXPECT_EQ(xref[2].length(), 20 * std::stoul(xref[1]));
  EXPECT_EQ(xref[2].str().substr(0, 20), "0000000000 65535 f\r\n");
}

TEST_F(CPdfFileTest, VersionDigitsRiseWithTheFeaturesUsed) {
  const struct {
    const char* name;
    WORD fixedLevel;
    int pageMode;
    int displayDocTitle;
    const char* header;
  } cases[] = {
      {"plain", 0, 0, 0, "%PDF-1.2"},           {"doctitle", 0, 0, 1, "%PDF-1.4"},     {"useoc", 0, 3, 0, "%PDF-1.5"},
      {"useoc-and-title", 0, 3, 1, "%PDF-1.5"}, {"fixed13", 0x0103, 0, 0, "%PDF-1.3"},
  };
  for (const auto& c : cases) {
    CPdfOptions options;
    options.PdfLevel = c.fixedLevel;
    CPdfFile writer;
    const std::string name = std::string(c.name) + ".pdf";
    ASSERT_EQ(WriteDocument(writer, name, options, 1,
                            [&](CPdfFile& w) {
                              if (w.GetPageIndex() > 0) return;
                              EXPECT_TRUE(w.SetPageMode(c.pageMode));
                              EXPECT_TRUE(w.SetDisplayDocTitle(c.displayDocTitle));
                            }),
              1);
    EXPECT_EQ(File(name).substr(0, 8), c.header) << c.name;
    ExpectQpdfClean(name);
  }
}

TEST_F(CPdfFileTest, FixedLevelTooLowAsksOnceAndHonoursTheAnswer) {
  CPdfOptions options;
  options.PdfLevel = 0x0103;
  options.Secure = 1;
  options.KeyLength = 128;

  platform::ScriptMessageBoxAnswers({IDYES});
  ASSERT_EQ(WriteDocument("yes.pdf", options, 1), 1);
  EXPECT_EQ(File("yes.pdf").substr(0, 8), "%PDF-1.4");
  ASSERT_EQ(platform::MessageBoxLog().size(), 1u);
  EXPECT_EQ(platform::MessageBoxLog()[0].text, "level|1.4|1.3|");

  // Asked once per process: the next refusal comes without a question.
  CPdfFile::LevelQuestionAsked = 0;
  platform::ScriptMessageBoxAnswers({IDNO});
  CPdfFile writer;
  EXPECT_EQ(writer.Open(PdfPath("no.pdf").c_str(), options), 0);
  EXPECT_FALSE(Exists(HostPdfPath("no.pdf")));
  ASSERT_EQ(platform::MessageBoxLog().size(), 3u);
  EXPECT_EQ(platform::MessageBoxLog()[2].text, "nopdf|the requested PDF level 1.3 does not allow 128-bit encryption.|");
  EXPECT_EQ(writer.Open(PdfPath("again.pdf").c_str(), options), 0);
  EXPECT_EQ(platform::MessageBoxLog().size(), 4u);

  // Unattended conversions never ask.
  CPdfFile::LevelQuestionAsked = 0;
  CPdfFile::Unattended = 1;
  EXPECT_EQ(writer.Open(PdfPath("quiet.pdf").c_str(), options), 0);
  EXPECT_EQ(platform::MessageBoxLog().size(), 5u);
  CPdfFile::Unattended = 0;
}

TEST_F(CPdfFileTest, PageTreeListsEightKidsALine) {
  ASSERT_EQ(WriteDocument("pages.pdf", CPdfOptions(), 17), 1);
  ExpectQpdfClean("pages.pdf");
  const std::string tree = ObjectText("pages.pdf", 3);
  std::smatch kids;
  ASSERT_TRUE(std::regex_search(tree, kids, std::regex("/Kids \\[([^\\]]*)\\]\n")));
  const std::string list = kids[1];
  const std::regex line("((?:\\d+ 0 R ?)+)(\n|$)");
  std::vector<int> perLine;
  for (auto it = std::sregex_iterator(list.begin(), list.end(), line); it != std::sregex_iterator(); ++it) {
    const std::string refs = (*it)[1];
    perLine.push_back(static_cast<int>(std::count(refs.begin(), refs.end(), 'R')));
  }
  EXPECT_EQ(perLine, (std::vector<int>{8, 8, 1}));
  EXPECT_NE(tree.find("/Count 17\n"), std::string::npos);
}

TEST_F(CPdfFileTest, CatalogPageModeAndViewerPreferences) {
  const struct {
    const char* name;
    int pageMode;
    int fullScreen;
    bool outlines;
    const char* catalogMode;
    const char* nonFullScreenMode;
  } cases[] = {
      {"thumbs", 2, 0, false, "/PageMode /UseThumbs\n", nullptr},
      {"outlines", 2, 0, true, "/PageMode /UseOutlines\n", nullptr},
      {"fullscreen", 2, 1, false, "/PageMode /FullScreen\n", "/NonFullScreenPageMode /UseThumbs\n"},
      {"fullscreen-outlines", 0, 1, true, "/PageMode /FullScreen\n", "/NonFullScreenPageMode /UseOutlines\n"},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.name) + ".pdf";
    CPdfFile writer;
    ASSERT_EQ(WriteDocument(writer, name, CPdfOptions(), 1,
                            [&](CPdfFile& w) {
                              w.SetPageMode(c.pageMode);
                              w.SetFullScreen(c.fullScreen);
                              w.SetHideToolbar(1);
                              if (c.outlines) w.AddOutline("Chapter", nullptr, 0, -1, 0, 6600);
                            }),
              1);
    ExpectQpdfClean(name);
    const std::string catalog = ObjectText(name, 2);
    EXPECT_NE(catalog.find(c.catalogMode), std::string::npos) << c.name << "\n" << catalog;
    EXPECT_EQ(catalog.find("/Outlines") != std::string::npos, c.outlines) << c.name;
    std::smatch prefs;
    ASSERT_TRUE(std::regex_search(catalog, prefs, std::regex("/ViewerPreferences (\\d+) 0 R")));
    const std::string preferences = ObjectText(name, std::stoi(prefs[1]));
    EXPECT_NE(preferences.find("/HideToolbar true\n"), std::string::npos);
    if (c.nonFullScreenMode)
      EXPECT_NE(preferences.find(c.nonFullScreenMode), std::string::npos) << c.name;
    else
      EXPECT_EQ(preferences.find("NonFullScreen"), std::string::npos) << c.name;
  }
}

TEST_F(CPdfFileTest, OpenActionDestinations) {
  const struct {
    int page;
    int kind;
    int value;
    const char* destination;  // null: no open action
  } cases[] = {
      {0, 0, 0, nullptr},
      {1, 0, 0, "/D [9 0 R /XYZ null null null] /S /GoTo"},
      {0, 1, 0, "/D [6 0 R /FitH null] /S /GoTo"},
      {0, 1, 1, "/D [6 0 R /FitBH null] /S /GoTo"},
      {1, 2, 0, "/D [9 0 R /FitV null] /S /GoTo"},
      {0, 3, 7, "/D [6 0 R /FitB] /S /GoTo"},
      {1, 4, 125, "/D [9 0 R /XYZ null null 1.25] /S /GoTo"},
      // A page beyond the document opens its last page.
      {5, 3, 0, "/D [9 0 R /Fit] /S /GoTo"},
  };
  int index = 0;
  for (const auto& c : cases) {
    const std::string name = "open" + std::to_string(index++) + ".pdf";
    CPdfFile writer;
    ASSERT_EQ(WriteDocument(writer, name, CPdfOptions(), 2,
                            [&](CPdfFile& w) {
                              w.SetOpenPage(c.page);
                              w.SetOpenAction(c.kind, c.value);
                            }),
              1);
    const std::string catalog = ObjectText(name, 2);
    std::smatch action;
    if (!c.destination) {
      EXPECT_EQ(catalog.find("/OpenAction"), std::string::npos) << name;
      continue;
    }
    ASSERT_TRUE(std::regex_search(catalog, action, std::regex("/OpenAction (\\d+) 0 R"))) << catalog;
    const std::string object = ObjectText(name, std::stoi(action[1]));
    EXPECT_NE(object.find(c.destination), std::string::npos) << name << object;
    // Each kind of destination takes its own number of operands after the
    // page: a null or a number for every one.
    std::smatch array;
    ASSERT_TRUE(std::regex_search(object, array, std::regex("/D \\[\\d+ 0 R /(\\w+)((?: [^ \\]]+)*)\\]")));
    const std::map<std::string, int> operands = {{"XYZ", 3},  {"Fit", 0},  {"FitH", 1},  {"FitV", 1},
                                                 {"FitR", 4}, {"FitB", 0}, {"FitBH", 1}, {"FitBV", 1}};
    ASSERT_EQ(operands.count(array[1]), 1u) << array[1];
    const std::string values = array[2];
    EXPECT_EQ(std::count(values.begin(), values.end(), ' '), operands.at(array[1])) << name << object;
  }
  // An independent reader resolves the last one to the second page.
  const ToolResult shown = RunTool("mutool show '" + HostPdfPath("open7.pdf") + "' trailer/Root/OpenAction/D");
  EXPECT_EQ(shown.exitCode, 0) << shown.output;
  EXPECT_NE(shown.output.find("9 0 R"), std::string::npos) << shown.output;
}

TEST_F(CPdfFileTest, OutlinesLinkTheirItems) {
  CPdfOptions options;
  CPdfFile writer;
  writer.SetOutlinesOpen(0);
  ASSERT_EQ(WriteDocument(writer, "outline.pdf", options, 2,
                          [&](CPdfFile& w) {
                            if (w.GetPageIndex() != 0) return;
                            const int part = w.AddOutline("Part (one)", nullptr, 0, -1, 0, 6600);
                            w.AddOutline(nullptr, u"Section \u00E9", 0, part, 3300, 6600);
                            // An item for the page that comes next.
                            w.AddOutline("Later", nullptr, 1, part, 0, 6600);
                          }),
            1);
  ExpectQpdfClean("outline.pdf");
  const ToolResult tree = RunTool("mutool show '" + HostPdfPath("outline.pdf") + "' outline");
  ASSERT_EQ(tree.exitCode, 0) << tree.output;
  EXPECT_NE(tree.output.find("Part (one)"), std::string::npos) << tree.output;
  EXPECT_NE(tree.output.find("Section \xC3\xA9"), std::string::npos) << tree.output;
  EXPECT_NE(tree.output.find("Later"), std::string::npos) << tree.output;
  const std::string file = File("outline.pdf");
  // Closed outlines: the parent counts its children negatively.
  EXPECT_NE(file.find("/Count -2\n"), std::string::npos);
  // Top of the page: the page height plus 8; middle: half of it.
  EXPECT_NE(file.find("/FitH 800]"), std::string::npos);
  EXPECT_NE(file.find("/FitH 396]"), std::string::npos);
}

// Items whose place cannot be taken as given still point into the
// document: one for a page that never came goes to the last page, a
// position on a page of no height to the page's top.
TEST_F(CPdfFileTest, OutlineTargetsStayWithinTheDocument) {
  const struct {
    int page, y, height;
    const char* destination;  // page 1 is object 6, page 2 object 9
  } cases[] = {
      {0, 3300, 6600, "[6 0 R /FitH 396]"}, {0, 3300, 0, "[6 0 R /FitH 800]"},    {0, 3300, -6600, "[6 0 R /FitH 800]"},
      {1, 0, 6600, "[9 0 R /FitH 800]"},    {5, 3300, 6600, "[9 0 R /FitH 396]"},
  };
  CPdfFile writer;
  ASSERT_EQ(WriteDocument(writer, "targets.pdf", CPdfOptions(), 2,
                          [&](CPdfFile& w) {
                            if (w.GetPageIndex() != 0) return;
                            for (const auto& c : cases) w.AddOutline("item", nullptr, c.page, -1, c.y, c.height);
                          }),
            1);
  ExpectQpdfClean("targets.pdf");
  const std::string file = File("targets.pdf");
  size_t at = 0;
  for (const auto& c : cases) {
    const std::string action = "/S /GoTo\n/D ";
    at = file.find(action, at);
    ASSERT_NE(at, std::string::npos);
    at += action.size();
    EXPECT_EQ(file.substr(at, std::strlen(c.destination)), c.destination) << c.page << " " << c.height;
  }
  const ToolResult tree = RunTool("mutool show '" + HostPdfPath("targets.pdf") + "' outline");
  EXPECT_EQ(tree.exitCode, 0) << tree.output;
  EXPECT_EQ(tree.output.find("nan"), std::string::npos) << tree.output;
}

// The /Count entries of the outline items, in the order they were added,
// and of the outline root (0 where there is none).
struct OutlineCounts {
  std::vector<int> items;
  int root = 0;
};

TEST_F(CPdfFileTest, OpenOutlinesCountEveryDescendantClosedOnlyChildren) {
  // A (A1 (A1a, A1b), A2), B (B1): items 0 to 6 in this order.
  const int parents[] = {-1, 0, 1, 1, 0, -1, 5};
  const struct {
    int open;
    std::vector<int> items;
    int root;
  } cases[] = {
      // Open: every ancestor counts the item, and the root counts all.
      {1, {4, 2, 0, 0, 0, 1, 0}, 7},
      // Closed: a parent counts its children, negatively; the root nothing.
      {0, {-2, -2, 0, 0, 0, -1, 0}, 0},
  };
  for (const auto& c : cases) {
    const std::string name = c.open ? "open.pdf" : "closed.pdf";
    CPdfFile writer;
    writer.SetOutlinesOpen(c.open);
    ASSERT_EQ(WriteDocument(writer, name, CPdfOptions(), 1,
                            [&](CPdfFile& w) {
                              for (int n = 0; n < 7; ++n)
                                EXPECT_EQ(w.AddOutline(("item" + std::to_string(n)).c_str(), nullptr, 0, parents[n],
                                                       100 * n, 6600),
                                          n);
                            }),
              1);
    ExpectQpdfClean(name);
    std::smatch match;
    const std::string catalog = ObjectText(name, 2);
    ASSERT_TRUE(std::regex_search(catalog, match, std::regex("/Outlines (\\d+) 0 R")));
    const std::string root = ObjectText(name, std::stoi(match[1]));
    ASSERT_TRUE(std::regex_search(root, match, std::regex("/First (\\d+) 0 R")));
    const int base = std::stoi(match[1]);  // item 0 is the first
    OutlineCounts counts;
    if (std::regex_search(root, match, std::regex("/Count (-?\\d+)"))) counts.root = std::stoi(match[1]);
    for (int n = 0; n < 7; ++n) {
      const std::string item = ObjectText(name, base + n);
      counts.items.push_back(std::regex_search(item, match, std::regex("/Count (-?\\d+)")) ? std::stoi(match[1]) : 0);
    }
    EXPECT_EQ(counts.items, c.items) << name;
    EXPECT_EQ(counts.root, c.root) << name;
  }
  // An independent reader sees the tree open ("-", the sign that closes
  // it) or closed ("+") as written.
  const ToolResult open = RunTool("mutool show '" + HostPdfPath("open.pdf") + "' outline");
  const ToolResult closed = RunTool("mutool show '" + HostPdfPath("closed.pdf") + "' outline");
  EXPECT_NE(open.output.find("-\t\t\"item1\""), std::string::npos) << open.output;
  EXPECT_NE(closed.output.find("+\t\t\"item1\""), std::string::npos) << closed.output;
}

// The document ID is the MD5 of the output path, the title, subject, author
// and keywords, the Creator text, the time as a 16-byte SYSTEMTIME and the
// Producer text, in this order; the subset-tag counter XORs the ID's bytes
// in little-endian groups of 3, 3, 3, 3, 3 and 1.
TEST_F(CPdfFileTest, DocumentIdAndSubsetTagCounterFollowFromTheirInputs) {
  const struct {
    const char* file;
    const char* title;
    const char* subject;
    const char* author;
    const char* keywords;
  } cases[] = {
      {"id.pdf", "Title", "Subject", "Author", "Keywords"},
      {"id.pdf", "Title", "", "Author", ""},
      {"id.pdf", "", "", "", ""},
      {"other name.pdf", "Title", "Subject", "Author", "Keywords"},
  };
  const std::string creator = "Vellumpage www.quillmark.example";
  const std::string producer = "Vellumpage 1.64 (Windows XP)";
  // The test clock: 2024-03-12 (a Tuesday) 14:30:05.250.
  const unsigned char time[16] = {0xE8, 7, 3, 0, 2, 0, 12, 0, 14, 0, 30, 0, 5, 0, 250, 0};
  std::set<std::string> ids;
  for (const auto& c : cases) {
    CPdfOptions options;
    options.Title = c.title;
    options.Subject = c.subject;
    options.Author = c.author;
    options.Keywords = c.keywords;
    CPdfFile writer;
    ASSERT_EQ(WriteDocument(writer, c.file, options, 1), 1);
    const std::string input = PdfPath(c.file) + c.title + c.subject + c.author + c.keywords + creator +
                              std::string(reinterpret_cast<const char*>(time), sizeof time) + producer;
    BYTE digest[CMd5::kDigestSize];
    CMd5(input.data(), static_cast<int>(input.size()), digest);
    const std::string expected = HexBytes(CStringA(reinterpret_cast<const char*>(digest), 16), true);
    std::smatch id;
    const std::string file = File(c.file);
    ASSERT_TRUE(std::regex_search(file, id, std::regex("/ID \\[<([0-9A-F]{32})>")));
    EXPECT_EQ(id[1], expected) << c.file << " " << c.title << "|" << c.subject;
    ids.insert(id[1]);

    DWORD counter = 0;
    for (int start = 0; start < 16; start += 3) {
      DWORD group = 0;
      for (int n = 0; n < 3 && start + n < 16; ++n) group |= static_cast<DWORD>(digest[start + n]) << (8 * n);
      counter ^= group;
    }
    EXPECT_EQ(writer.GetSubsetTagCounter(), counter) << c.file;
  }
  EXPECT_EQ(ids.size(), std::size(cases));
}

TEST_F(CPdfFileTest, FailedWriteFailsAndAbortLeavesNothing) {
  CPdfFile writer;
  ASSERT_TRUE(PutOutputFolder());
  ASSERT_TRUE(writer.Open(PdfPath("broken.pdf").c_str(), CPdfOptions()));
  ASSERT_TRUE(writer.StartPage(kLetterPaper, kLetterPage, 600));
  ASSERT_TRUE(writer.EndPage());
  // The document is written under a temporary name in its folder.
  platform::Fault fault;
  fault.op = platform::FaultOp::Write;
  fault.path = u"\\out\\~VQ";
  platform::InjectFault(fault);
  EXPECT_EQ(writer.Finish(nullptr, nullptr), 0);
  platform::ClearFaults();
  EXPECT_FALSE(Exists(HostPdfPath("broken.pdf"))) << "a broken document never takes the name";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(HostPath("C:\\out")), {}), 1) << "its partial file";
  EXPECT_FALSE(platform::MessageBoxLog().empty());
  writer.Abort();
  EXPECT_FALSE(Exists(HostPdfPath("broken.pdf")));
  EXPECT_TRUE(std::filesystem::is_empty(HostPath("C:\\out")));
}

// A document cut short, by a process that is killed while it writes, leaves
// nothing under its name: an earlier file of the name stays as it was until
// the new document is complete, then the complete one takes the name.
TEST_F(CPdfFileTest, ADocumentTakesItsNameOnlyWhenComplete) {
  ASSERT_TRUE(PutOutputFolder());
  std::ofstream(HostPdfPath("report.pdf")) << "earlier";
  {
    CPdfFile writer;
    ASSERT_TRUE(writer.Open(PdfPath("report.pdf").c_str(), CPdfOptions()));
    ASSERT_TRUE(writer.StartPage(kLetterPaper, kLetterPage, 600));
    ASSERT_TRUE(writer.EndPage());
    EXPECT_EQ(ReadHostText(HostPdfPath("report.pdf")), "earlier") << "while it is written";
    // What a killed process's disk would hold now: the earlier file and a
    // partial one beside it that is no PDF under the name.
  }
  EXPECT_EQ(ReadHostText(HostPdfPath("report.pdf")), "earlier");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(HostPath("C:\\out")), {}), 1)
      << "an unfinished document's partial file goes with its writer";
  CPdfFile writer;
  ASSERT_TRUE(writer.Open(PdfPath("report.pdf").c_str(), CPdfOptions()));
  ASSERT_TRUE(writer.StartPage(kLetterPaper, kLetterPage, 600));
  ASSERT_TRUE(writer.EndPage());
  ASSERT_EQ(writer.Finish(nullptr, nullptr), 1);
  ExpectQpdfClean("report.pdf");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(HostPath("C:\\out")), {}), 1);
}

TEST_F(CPdfFileTest, OneWriterWritesDocumentAfterDocument) {
  CPdfFile writer;
  ASSERT_TRUE(PutOutputFolder());
  for (const char* name : {"first.pdf", "second.pdf"}) {
    ASSERT_TRUE(writer.Open(PdfPath(name).c_str(), CPdfOptions()));
    ASSERT_TRUE(writer.StartPage(kLetterPaper, kLetterPage, 600));
    ASSERT_TRUE(writer.EndPage());
    ASSERT_EQ(writer.Finish(nullptr, nullptr), 1);
  }
  ExpectQpdfClean("first.pdf");
  ExpectQpdfClean("second.pdf");
  // A document given up half-written is deleted by the next Open.
  ASSERT_TRUE(writer.Open(PdfPath("unfinished.pdf").c_str(), CPdfOptions()));
  ASSERT_TRUE(writer.Open(PdfPath("third.pdf").c_str(), CPdfOptions()));
  EXPECT_FALSE(Exists(HostPdfPath("unfinished.pdf")));
  writer.Abort();
  EXPECT_TRUE(Exists(HostPdfPath("second.pdf")));
}

TEST_F(CPdfFileTest, ProgressCanCancelTheFinish) {
  struct Counter {
    int calls = 0;
    int allowed = 0;
  } counter;
  auto progress = [](DWORD, DWORD, void* context) -> int {
    Counter* c = static_cast<Counter*>(context);
    return ++c->calls <= c->allowed;
  };
  CPdfFile writer;
  ASSERT_TRUE(PutOutputFolder());
  for (int allowed : {2, 1}) {
    counter = Counter{0, allowed};
    ASSERT_TRUE(writer.Open(PdfPath("progress.pdf").c_str(), CPdfOptions()));
    ASSERT_TRUE(writer.StartPage(kLetterPaper, kLetterPage, 600));
    ASSERT_TRUE(writer.EndPage());
    EXPECT_EQ(writer.Finish(progress, &counter), allowed == 2 ? 1 : 0);
    EXPECT_EQ(counter.calls, 2);
  }
}

}  // namespace
}  // namespace vqxtest
