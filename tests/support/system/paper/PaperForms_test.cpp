/*
 * Checks the fixed table of standard paper forms and the list of custom papers kept in the
 * registry. ParseFormsList turns the documented text into rows, and the table must match them
 * field by field. The custom paper tests write registry keys directly or through Save, then read
 * them with Load and compare the resulting names and ids. Custom ids are positions, not stored
 * data: Load numbers the usable papers from 257 upwards, so an id can name another paper after a
 * removal and a new load. That is why the last test looks papers up by name as well as id.
 */
#include "support/system/paper/CCustomPaperForms.h"
#include "support/system/paper/CStdPaperForms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/devmode.h"
#include "platform/registry/registry.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "tests/support/registry_fixture.h"

namespace {

using vqxtest::RegistryTest;
using vqxtest::SupportTest;
using vqxtest::T;
using vqxtest::Utf8;

// The list of standard forms as the printer documents it, one row each:
// id, name, width and height in micrometres, units (1 inches, 2 mm).
const char kFormsList[] = R"forms(
| 1 | "Letter" | 215900 | 279400 | 1 |
| 2 | "Letter Small" | 215900 | 279400 | 1 |
| 3 | "Tabloid" | 279400 | 431800 | 1 |
| 4 | "Ledger" | 279400 | 431800 | 1 |
| 5 | "Legal" | 215900 | 355600 | 1 |
| 6 | "Statement" | 139700 | 215900 | 1 |
| 7 | "Executive" | 184150 | 266700 | 1 |
| 8 | "A3" | 297000 | 420000 | 2 |
| 9 | "A4" | 210000 | 297000 | 2 |
| 10 | "A4 Small" | 210000 | 297000 | 2 |
| 11 | "A5" | 148000 | 210000 | 2 |
| 12 | "B4 (JIS)" | 257000 | 364000 | 2 |
| 13 | "B5 (JIS)" | 182000 | 257000 | 2 |
| 14 | "Folio" | 215900 | 330200 | 1 |
| 15 | "Quarto" | 215000 | 275000 | 2 |
| 16 | "10x14" | 254000 | 355600 | 1 |
| 17 | "11x17" | 279400 | 431800 | 1 |
| 18 | "Note" | 215900 | 279400 | 1 |
| 19 | "Envelope #9" | 98425 | 225425 | 1 |
| 20 | "Envelope #10" | 104775 | 241300 | 1 |
| 21 | "Envelope #11" | 114300 | 263525 | 1 |
| 22 | "Envelope #12" | 120650 | 279400 | 1 |
| 23 | "Envelope #14" | 127000 | 292100 | 1 |
| 24 | "C size sheet" | 431800 | 558800 | 1 |
| 25 | "D size sheet" | 558800 | 863600 | 1 |
| 26 | "E size sheet" | 863600 | 1117600 | 1 |
| 27 | "Envelope DL" | 110000 | 220000 | 2 |
| 28 | "Envelope C5" | 162000 | 229000 | 2 |
| 29 | "Envelope C3" | 324000 | 458000 | 2 |
| 30 | "Envelope C4" | 229000 | 324000 | 2 |
| 31 | "Envelope C6" | 114000 | 162000 | 2 |
| 32 | "Envelope C65" | 114000 | 229000 | 2 |
| 33 | "Envelope B4" | 250000 | 353000 | 2 |
| 34 | "Envelope B5" | 176000 | 250000 | 2 |
| 35 | "Envelope B6" | 125000 | 176000 | 2 |
| 36 | "Envelope" | 110000 | 230000 | 2 |
| 37 | "Envelope Monarch" | 98425 | 190500 | 1 |
| 38 | "6 3/4 Envelope" | 92075 | 165100 | 1 |
| 39 | "US Std Fanfold" | 279400 | 377825 | 1 |
| 40 | "German Std Fanfold" | 215900 | 304800 | 1 |
| 41 | "German Legal Fanfold" | 215900 | 330200 | 1 |
| 42 | "Ledger 11 x 17 in" | 279400 | 431800 | 1 |
| 43 | "8 x 6 in" | 152400 | 203200 | 1 |
| 44 | "A2 420.0 x 594.0 mm" | 420000 | 594000 | 2 |
| 45 | "B3 364.0 x 515.0 mm" | 364000 | 515000 | 2 |
| 46 | "Foolscap 13.50 x 17.00 in" | 342900 | 431800 | 1 |
| 47 | "#10 Env. 9.50 x 4.12 in" | 104770 | 241300 | 1 |
| 48 | "DL Env. 220.0 x 110.0 mm" | 110000 | 220000 | 2 |
| 49 | "Fanfold 9.50 x 11.00 in" | 241300 | 279400 | 1 |
| 50 | "Fanfold 12.00 x 8.50 in" | 215900 | 304800 | 1 |
| 51 | "Fanfold 14.50 x 11.00 in" | 279400 | 368300 | 1 |
| 52 | "Letter+ 9.00 x 13.30 in" | 228600 | 337820 | 1 |
| 53 | "A4+ 223.5 x 355.6 mm" | 222700 | 355600 | 2 |
| 54 | "Japanese Dbl. Postcard" | 148082 | 200152 | 2 |
| 55 | "Maximum 11.7 x 17.7" | 297180 | 449580 | 1 |
)forms";

// One parsed row. Sizes are in micrometres even for forms in inches: Letter is 8.5 inches wide,
// and 8.5 * 25400 = 215900.
struct FormRow {
  int id;
  std::string name;
  long width, height;
  int units;
};

// Splits the text into lines and each line at its bars, trims the blanks around each cell and
// takes the quotes off the name. A malformed row is reported and left out, so the count checked by
// the caller fails as well.
std::vector<FormRow> ParseFormsList() {
  std::vector<FormRow> rows;
  std::istringstream lines(kFormsList);
  std::string line;
  while (std::getline(lines, line)) {
    // The raw string starts with a line break, which gives an empty first line.
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::istringstream split(line);
    std::string cell;
    while (std::getline(split, cell, '|')) {
      const size_t first = cell.find_first_not_of(' ');
      // Each row starts with a bar, so the split yields an empty cell before the id; dropping
      // blank cells leaves the id at index 0.
      if (first == std::string::npos) continue;
      cells.push_back(cell.substr(first, cell.find_last_not_of(' ') - first + 1));
    }
    EXPECT_EQ(cells.size(), 5u) << line;
    // EXPECT_EQ does not stop the function, so this keeps the indexing below inside the vector.
    if (cells.size() != 5) continue;
    rows.push_back({std::stoi(cells[0]), cells[1].substr(1, cells[1].size() - 2), std::stol(cells[2]),
                    std::stol(cells[3]), std::stoi(cells[4])});
  }
  return rows;
}

TEST_F(SupportTest, TheStandardFormsAreTheDocumentedList) {
  const std::vector<FormRow> rows = ParseFormsList();
  // Both counts are asserted because the loop uses the row index for the parsed rows and for the
  // table alike.
  ASSERT_EQ(rows.size(), 55u);
  ASSERT_EQ(StdPaperForms.GetCount(), 55);
  for (size_t i = 0; i < rows.size(); ++i) {
    const PaperForm* form = StdPaperForms.GetAt(static_cast<int>(i));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->id, rows[i].id);
    EXPECT_EQ(form->id, i + 1) << "entry n has id n + 1";
    EXPECT_EQ(Utf8(form->name), rows[i].name) << rows[i].id;
    EXPECT_EQ(form->width, rows[i].width) << rows[i].name;
    EXPECT_EQ(form->height, rows[i].height) << rows[i].name;
    EXPECT_EQ(form->units, rows[i].units) << rows[i].name;
    EXPECT_LE(form->width, form->height) << rows[i].name << " is portrait";
    // Compares addresses: the lookup by id must return the table's own entry, not merely an equal
    // one.
    EXPECT_EQ(StdPaperForms.FindById(rows[i].id), form);
  }
  // The first 41 are the Windows paper ids of the same number.
  EXPECT_EQ(Utf8(StdPaperForms.FindById(DMPAPER_LETTER)->name), "Letter");
  EXPECT_EQ(Utf8(StdPaperForms.FindById(DMPAPER_A4)->name), "A4");
  EXPECT_EQ(Utf8(StdPaperForms.FindById(DMPAPER_ENV_MONARCH)->name), "Envelope Monarch");
  // Id 41 is the last one on which both numberings agree. Windows uses 42 for ISO B4, while entry
  // 42 here is a ledger size.
  EXPECT_EQ(Utf8(StdPaperForms.FindById(DMPAPER_FANFOLD_LGL_GERMAN)->name), "German Legal Fanfold");
}

TEST_F(SupportTest, StandardFormLookups) {
  EXPECT_EQ(StdPaperForms.FindByName(TEXT("a4 SMALL"))->id, 10) << "names compare without case";
  // The trailing blank is not trimmed, so this name differs from "A4".
  EXPECT_EQ(StdPaperForms.FindByName(TEXT("A4 ")), nullptr);
  EXPECT_EQ(StdPaperForms.FindByName(nullptr), nullptr);
  EXPECT_EQ(StdPaperForms.FindById(0), nullptr);
  EXPECT_EQ(StdPaperForms.FindById(56), nullptr);
  EXPECT_EQ(StdPaperForms.FindById(-1), nullptr);
  EXPECT_EQ(StdPaperForms.GetAt(-1), nullptr);
  EXPECT_EQ(StdPaperForms.GetAt(55), nullptr);

  const struct {
    int defaultPaper;
    int id;  // 0: none
  } rows[] = {{0, 1}, {9, 9}, {55, 55}, {56, 0}, {-2, 0}};
  for (const auto& row : rows) {
    // The product setting is changed between calls, so the default form has to be worked out from
    // it on each call. A setting of 0 means form 1, while 56 and -2 are outside the table and give
    // no form.
    MutableProductInfo().DefaultPaperSize = row.defaultPaper;
    const PaperForm* form = StdPaperForms.GetDefaultForm();
    EXPECT_EQ(form ? form->id : 0, row.id) << row.defaultPaper;
  }
}

const char kPapers[] = "Software\\Quillmark Software\\Vellumpage\\CustomPapers";

// Adds helpers that write a paper straight into the registry, build a PaperForm in memory, and
// turn a loaded list into one comparable string.
class CustomPapersTest : public RegistryTest {
 protected:
  // The subkey's name is the paper's name, and its three values are DWORDs. No id is written, so a
  // loaded id can only come from the order of loading.
  void PutPaper(const std::string& name, DWORD width, DWORD height, DWORD units) const {
    const std::string key = std::string(kPapers) + "\\" + name;
    PutDword(HKEY_CURRENT_USER, key, "Width", width);
    PutDword(HKEY_CURRENT_USER, key, "Height", height);
    PutDword(HKEY_CURRENT_USER, key, "Units", units);
  }
  static PaperForm Paper(int id, const std::string& name, LONG width, LONG height, WORD units) {
    // Zeroes the whole record first, so fields not set below have a defined value.
    PaperForm paper{};
    paper.id = static_cast<WORD>(id);
    CopyStringBounded(paper.name, kPaperNameSize, T(name).c_str());
    paper.width = width;
    paper.height = height;
    paper.units = units;
    return paper;
  }
  // "name:id" of every entry, in list order.
  static std::string Listing(const CCustomPaperForms& papers) {
    std::string text;
    for (int i = 0; i < papers.GetCount(); ++i) {
      if (!text.empty()) text += " ";
      text += Utf8(papers.GetAt(i)->name) + ":" + std::to_string(papers.GetAt(i)->id);
    }
    return text;
  }
};

TEST_F(CustomPapersTest, WithoutTheKeyTheListIsEmptyAndNothingIsCreated) {
  CCustomPaperForms papers;
  EXPECT_EQ(papers.Load(), 0);
  EXPECT_EQ(papers.GetCount(), 0);
  // Loading only reads: a missing key counts as an empty list and must not be created on the way.
  EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, kPapers));
}

TEST_F(CustomPapersTest, RemovingKeepsTheOtherIdsUntilTheNextLoad) {
  PutPaper("P1", 100000, 150000, 2);
  PutPaper("P2", 101600, 152400, 1);
  PutPaper("P3", 90000, 120000, 2);
  // Gives P1 a key of its own below it, so that removing the paper has to delete a whole tree.
  PutKey(HKEY_CURRENT_USER, std::string(kPapers) + "\\P1\\Below");
  CCustomPaperForms papers;
  ASSERT_EQ(papers.Load(), 3);
  EXPECT_EQ(Listing(papers), "P1:257 P2:258 P3:259");
  EXPECT_EQ(papers.GetAt(1)->width, 101600);
  EXPECT_EQ(papers.GetAt(1)->height, 152400);
  EXPECT_EQ(papers.GetAt(1)->units, 1);

  // The name matches without case. The other entries keep their ids, which leaves 257 unused until
  // the next load numbers the papers afresh.
  EXPECT_EQ(papers.Remove(TEXT("p1")), 1);
  EXPECT_EQ(Listing(papers), "P2:258 P3:259");
  EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, std::string(kPapers) + "\\P1")) << "with everything below it";
  EXPECT_EQ(papers.Remove(TEXT("P1")), 0);
  EXPECT_EQ(papers.Load(), 2);
  EXPECT_EQ(Listing(papers), "P2:257 P3:258");
}

TEST_F(CustomPapersTest, SavingOverwritesAPaperOfTheSameName) {
  CCustomPaperForms papers;
  EXPECT_EQ(papers.Save(Paper(257, "Photo 10x15", 100000, 150000, 2)), 1);
  EXPECT_EQ(papers.Save(Paper(258, "Banner", 210000, 900000, 2)), 1);
  // Differs from the first name only in case, so it replaces that entry in place. The list takes
  // the new spelling and keeps the position, while the registry key keeps the spelling it was
  // created with.
  EXPECT_EQ(papers.Save(Paper(257, "PHOTO 10X15", 101600, 152400, 1)), 1);
  EXPECT_EQ(Listing(papers), "PHOTO 10X15:257 Banner:258");
  EXPECT_EQ(SubKeyNames(HKEY_CURRENT_USER, kPapers), (std::vector<std::string>{"Banner", "Photo 10x15"}));
  DWORD type = 0;
  std::string bytes;
  ASSERT_TRUE(HasValue(HKEY_CURRENT_USER, std::string(kPapers) + "\\Photo 10x15", "Width", &type, &bytes));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  // 101600 is 0x00018CE0, stored low byte first as E0 8C 01 00. The explicit length of 4 is needed
  // because the string would otherwise end before the zero byte.
  EXPECT_EQ(bytes, std::string("\xE0\x8C\x01\x00", 4)) << "101600";

  // A second list object starts without the entries saved above, so what it finds must have come
  // from the registry.
  CCustomPaperForms reloaded;
  ASSERT_EQ(reloaded.Load(), 2);
  const PaperForm* photo = reloaded.FindByName(TEXT("photo 10x15"));
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->width, 101600);
  EXPECT_EQ(photo->height, 152400);
  EXPECT_EQ(photo->units, 1);
}

// A paper's name becomes a registry key name. A backslash would make a nested key, an empty name
// would leave no subkey to write, and a name without a terminator has no end within its field.
TEST_F(CustomPapersTest, ANameThatIsNoKeyNameIsRefused) {
  CCustomPaperForms papers;
  PaperForm unterminated = Paper(257, "", 100000, 150000, 2);
  // Overwrites every element including the last, so no terminator remains.
  for (TCHAR& c : unterminated.name) c = 'u';
  for (const PaperForm& paper :
       {Paper(257, "Outer\\Inner", 100000, 150000, 2), Paper(257, "", 100000, 150000, 2), unterminated}) {
    EXPECT_EQ(papers.Save(paper), 0);
  }
  EXPECT_EQ(papers.GetCount(), 0);
  // The refusal has to come before anything is written, otherwise the parent key would be left
  // behind.
  EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, kPapers));
}

// Each key but A, F and H breaks one rule: a missing or zero size, one that is negative as a
// signed number, one stored as text, or a name that is too long. Skipped papers use up no id, so
// the three that remain are 257, 258 and 259.
TEST_F(CustomPapersTest, PapersThatCannotBeUsedAreSkippedOnLoading) {
  PutPaper("A good one", 100000, 150000, 1);
  PutDword(HKEY_CURRENT_USER, std::string(kPapers) + "\\B no width", "Height", 150000);
  PutPaper("C zero height", 100000, 0, 2);
  PutPaper("D negative", 0x80000000u, 150000, 2);
  PutString(HKEY_CURRENT_USER, std::string(kPapers) + "\\E text width", "Width", "100000");
  PutDword(HKEY_CURRENT_USER, std::string(kPapers) + "\\E text width", "Height", 150000);
  PutPaper("F odd units", 100000, 150000, 7);
  // One letter and 63 more make 64 characters, which is too long; the next name has 63 and is
  // kept.
  PutPaper("G" + std::string(63, 'x'), 100000, 150000, 2);
  PutPaper("H" + std::string(62, 'x'), 100000, 150000, 2);
  CCustomPaperForms papers;
  ASSERT_EQ(papers.Load(), 3);
  EXPECT_EQ(Listing(papers), "A good one:257 F odd units:258 H" + std::string(62, 'x') + ":259");
  // Unknown units do not reject a paper: the 7 stored for F is read as millimetres.
  EXPECT_EQ(papers.GetAt(1)->units, kPaperUnitsMillimetres);
}

// A name, when given, decides alone, and the id counts only when the name is null or empty.
// Falling back to the id for the removed P1 would return P3, a different paper.
TEST_F(CustomPapersTest, APaperRememberedByIdAndNameIsFoundByItsName) {
  PutPaper("P1", 100000, 150000, 2);
  PutPaper("P2", 101600, 152400, 1);
  PutPaper("P3", 90000, 120000, 2);
  CCustomPaperForms papers;
  ASSERT_EQ(papers.Load(), 3);
  ASSERT_EQ(papers.Remove(TEXT("P1")), 1);
  ASSERT_EQ(papers.Load(), 2);  // now P2:257 P3:258
  const struct {
    int id;
    const char* name;  // null: none
    const char* found;
  } rows[] = {
      {258, "P2", "P2"},     // the id moved, the name did not
      {257, "p3", "P3"},     // whatever the id says
      {258, "P1", nullptr},  // the paper is gone; 258 is another one now
      {258, "", "P3"},       // without a name the id decides
      {258, nullptr, "P3"}, {300, nullptr, nullptr},
  };
  for (const auto& row : rows) {
    const vqxtest::tstring name = row.name ? T(row.name) : vqxtest::tstring();
    // Null is passed on as null and not as an empty string, so both ways of giving no name are
    // covered.
    const PaperForm* form = papers.FindByIdAndName(row.id, row.name ? name.c_str() : nullptr);
    EXPECT_EQ(form ? Utf8(form->name) : "<none>", row.found ? row.found : "<none>")
        << row.id << "/" << (row.name ? row.name : "(null)");
  }
}

}  // namespace
