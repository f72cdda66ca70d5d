// The Document information page: its edits reach the PDF's information
// dictionary, and the texts become the user's defaults at apply, except in
// the print-job viewer, where only a forced save stores them.
#include <gtest/gtest.h>

#include <string>

#include "support/protocol/HandlerPlugin.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "tests/pdf/pdf_fixture.h"
#include "tests/viewer/sheet_page_fixture.h"
#include "viewer/CPdfPropSheet.h"
#include "viewer/pages/CDocInfoTab.h"

namespace {

using vqxtest::SheetPageFixture;

class DocInfoPageTest : public SheetPageFixture {
 protected:
  static std::string Stored(const char* name) {
    CUserSettingsKey user(0);
    return user.HasValue(name) ? std::string(user.GetStringDefault(name, "")) : "<absent>";
  }
};

TEST_F(DocInfoPageTest, TheStoredTextsFillTheEditsAndTheTypedOnesReachThePdf) {
  {
    CUserSettingsKey user(1);
    ASSERT_TRUE(user.SetString("Title", "Stored title"));
    ASSERT_TRUE(user.SetDword("Author", 7)) << "a value of another type reads as empty";
  }
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
  CDocInfoTab& tab = sheet.GetDocInfoPage();
  const HWND page = Create(tab);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Text(page, CDocInfoTab::kTitleEdit), "Stored title");
  EXPECT_EQ(Text(page, CDocInfoTab::kAuthorEdit), "");

  // Windows-1252 letters beyond ASCII, and one PDFDocEncoding lacks.
  Type(page, CDocInfoTab::kTitleEdit, "Caf\xE9 \x80 5");
  Type(page, CDocInfoTab::kSubjectEdit, "(Plans) \\ 2027");
  Type(page, CDocInfoTab::kAuthorEdit, "Ad\xE0");
  Type(page, CDocInfoTab::kKeywordsEdit, "\x93quoted\x94");
  Picture(page, "document_information");
  const std::string pdf = ConvertWithSheet(sheet, "info");
  ASSERT_NE(pdf, "");
  const vqxtest::ToolResult info = vqxtest::RunTool("pdfinfo -enc UTF-8 '" + pdf + "'");
  ASSERT_EQ(info.exitCode, 0) << info.output;
  for (const char* line : {"Title:           Café € 5", "Subject:         (Plans) \\ 2027", "Author:          Adà",
                           "Keywords:        \u201Cquoted\u201D"})
    EXPECT_NE(info.output.find(line), std::string::npos) << line << "\n" << info.output;
  EXPECT_EQ(Stored("Title"), "Stored title") << "converting stores nothing";
}

// In the print-job viewer an applied edit is for this PDF only; the
// Settings page's save (a forced save) stores it. Outside the viewer the
// apply stores the four texts, an emptied one as an empty value.
TEST_F(DocInfoPageTest, ApplyStoresTheTextsOutsideTheViewerAndAForcedSaveEverywhere) {
  struct Case {
    int mode;
    bool forced;
    std::string title;  // stored after the apply (and the forced save)
  };
  const Case cases[] = {
      {HANDLER_MODE_VIEWER, false, "Old"},
      {HANDLER_MODE_VIEWER, true, "New"},
      {HANDLER_MODE_PROPERTIES, false, "New"},
      {HANDLER_MODE_DOCUMENT, false, "New"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.forced ? ", forced" : ""));
    {
      CUserSettingsKey user(1);
      ASSERT_TRUE(user.SetString("Title", "Old"));
      ASSERT_TRUE(user.SetString("Author", "Old author"));
    }
    CPdfPropSheet sheet("Vellumpage PDF", nullptr, c.mode);
    DuringWindow(sheet, [&] {
      const HWND page = Create(sheet.GetDocInfoPage(), sheet.GetSafeHwnd());
      ASSERT_NE(page, nullptr);
      Type(page, CDocInfoTab::kTitleEdit, "New");
      Type(page, CDocInfoTab::kAuthorEdit, "");
      EXPECT_EQ(Notify(page, PSN_APPLY), PSNRET_NOERROR);
      if (c.forced) {
        EXPECT_EQ(sheet.SaveSettings(1), 1);
      }
      EXPECT_EQ(Stored("Title"), c.title);
      EXPECT_EQ(Stored("Author"), c.title == "New" ? "" : "Old author");
      EXPECT_EQ(Stored("Keywords"), c.title == "New" ? "" : "<absent>");
      CConversionOptions options;
      (void)sheet.GetConversionOptions(options);
      EXPECT_EQ(std::string(options.Title), "New") << "the PDF gets the typed title in every case";
    });
  }
}

}  // namespace
