// The user's bookmark edits on the Preview page reach the PDF: the sheet
// hands the page's tracked bookmarks to the conversion, and the outline
// that mutool reads back from the written file has the titles, order,
// levels and targets the user left in the tree.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "platform/user/dialog.h"
#include "platform/user/window.h"
#include "support/protocol/HandlerPlugin.h"
#include "testing/SpoolJobs.h"
#include "tests/pdf/pdf_fixture.h"
#include "tests/viewer/reader_fixture.h"
#include "viewer/CPdfPropSheet.h"

namespace {

constexpr char kJob[] = "C:\\outline.spl";
constexpr char kOutput[] = "C:\\outline.pdf";

CBookmark PageMark(const char* title, int page) {
  CBookmark b;
  b.title = title;
  b.spoolFile = kJob;
  b.pageInFile = page;
  b.documentPage = page;
  b.flags = CBookmark::kPageBookmark;
  return b;
}

class PreviewOutlineTest : public vqxtest::ReaderLibraryTest {
 protected:
  void SetUp() override {
    ReaderLibraryTest::SetUp();
    InstallReader();
    WriteMachineFile(kJob, fixtures::TextPagesJob(3));
    parent_ = CreateWindowExA(0, "static", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(parent_);
    ReaderLibraryTest::TearDown();
  }
  HWND MakePage(CPreviewTab& page) {
    PROPSHEETPAGEA description = page.Describe(strings_);
    return CreateDialogParamA(strings_, description.pszTemplate, parent_, description.pfnDlgProc,
                              reinterpret_cast<LPARAM>(&description));
  }
  // The outline as mutool shows it: a line per item, "title@page" indented
  // by a blank per level.
  std::string ConvertAndReadOutline(CPdfPropSheet& sheet) {
    VqJob job{};
    job.Version = VqJob::kVersion;
    job.JobId = 1;
    std::strncpy(job.DocName, "Outline", sizeof job.DocName - 1);
    std::strncpy(job.FileName, kJob, sizeof job.FileName - 1);
    EXPECT_EQ(sheet.CollectedJobs().Add(job), 1);
    EXPECT_EQ(sheet.ConvertCollectedJobs(kOutput), 1) << Reports();
    const vqxtest::ToolResult shown = vqxtest::RunTool("mutool show '" + HostPath(kOutput) + "' outline");
    EXPECT_EQ(shown.exitCode, 0) << shown.output;
    // mutool: a mark ('+' with children, '|' without), a tab and one more
    // per level, the quoted title, a tab and "#page=N..." (1-based).
    std::istringstream lines(shown.output);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
      const size_t open = line.find('"'), close = line.rfind('"');
      if (open == std::string::npos || close == open) continue;
      const size_t level = open >= 2 ? open - 2 : 0;
      const size_t page = line.find("#page=");
      out += std::string(level, ' ') + line.substr(open + 1, close - open - 1) + "@" +
             (page == std::string::npos ? "?" : std::to_string(std::atoi(line.c_str() + page + 6))) + "\n";
    }
    return out;
  }

  HWND parent_ = nullptr;
};

TEST_F(PreviewOutlineTest, TheOutlineFollowsRenamesDeletionsAndMoves) {
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
  CPreviewTab& page = sheet.GetPreviewPage();
  ASSERT_NE(MakePage(page), nullptr);
  const CBookmark marks[] = {PageMark("One", 0), PageMark("Two", 1), PageMark("Three", 2)};
  for (const CBookmark& b : marks) page.AddBookmark(&b, CPreviewTab::kByPosition);
  EXPECT_EQ(ConvertAndReadOutline(sheet), "One@1\nTwo@2\nThree@3\n");
  // The conversion emptied the tree; without a window the converter's
  // bookmarks come back as they went.
  EXPECT_TRUE(page.GetShownBookmarks().empty());
  for (const CBookmark& b : marks) page.AddBookmark(&b, CPreviewTab::kByPosition);
  ASSERT_EQ(page.GetTrackedChanges().size(), 3u);

  // Three is renamed, Two deleted, and the renamed one moved under One.
  const HWND tree = GetDlgItem(page.GetSafeHwnd(), CPreviewTab::kTree);
  const HTREEITEM three = page.GetShownBookmarks()[2].item;
  const auto edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(three)));
  ASSERT_NE(edit, nullptr);
  SetWindowTextA(edit, "Last");
  SendMessageA(tree, TVM_ENDEDITLABELNOW, FALSE, 0);
  page.MarkBookmarkDeleted(1);
  page.OnBookmarkMoved(2, 0, -1);
  sheet.CollectedJobs().RemoveAll();
  EXPECT_EQ(ConvertAndReadOutline(sheet), "One@1\n Last@3\n");
}

}  // namespace
