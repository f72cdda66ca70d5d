// The Open and Save As dialogs: the filter text, the record by Windows
// level, the path and the type chosen, the Save As hook replacing the typed
// name's extension, the caller's hook and template, and ReplaceFileExtension.
#include "support/ui/dialogs/FileDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"
#include "support/system/CGlobalBuffer.h"
#include "tests/support/support_fixture.h"
#include "tests/support/ui/dialogs/modal_driver.h"

namespace vqxtest {
namespace {

using platform::FileDialogAnswer;
using platform::FileDialogSession;

// The fields have a fixed size and need no terminator when full: a text of exactly N characters
// fills the field, and only a shorter one is closed with a zero.
template <size_t N>
void Put(TCHAR (&field)[N], const char* ascii) {
  size_t i = 0;
  for (; ascii[i] && i < N; ++i) field[i] = static_cast<TCHAR>(ascii[i]);
  if (i < N) field[i] = 0;
}

BrowseFileType Type(const char* extension, const char* description) {
  BrowseFileType type{};
  Put(type.extension, extension);
  Put(type.description, description);
  return type;
}

const BrowseFileType kTypes[] = {Type("pdf", "PDF document"), Type("fmt", "Page format"), Type("*", "All files")};
// The length is given because the text holds zeros, and a constructor without it would stop at the
// first. The three types take 27, 26 and 20 units with their zeros, and the two closing ones make
// 75.
const std::string kTypesFilter("PDF document (*.pdf)\0*.pdf\0Page format (*.fmt)\0*.fmt\0All files (*.*)\0*.*\0\0\0",
                               75);

class FileDialogTest : public SupportTest {};

TEST_F(FileDialogTest, TheFilterTextHoldsEachTypeAndEndsWithTwoMoreZeros) {
  CGlobalBuffer block;
  ASSERT_TRUE(BuildFilterText(kTypes, 3, block));
  const auto* units = reinterpret_cast<const TCHAR*>(block.GetData());
  // The block's size is in bytes, so it is divided by the size of a unit. Copying by range keeps
  // the zeros inside the text, which are part of what is compared.
  const std::string text(units, units + block.GetSize() / sizeof(TCHAR));
  EXPECT_EQ(text, kTypesFilter);

  CGlobalBuffer none;
  ASSERT_TRUE(BuildFilterText(kTypes, 0, none));
  EXPECT_EQ(none.GetSize(), 2 * sizeof(TCHAR)) << "no types: the two zeros";
}

TEST_F(FileDialogTest, ManyTypesOfTheLargestSizeAllFitAndFieldsAreReadToTheirRecordsEnd) {
  // Eleven types whose fields fill their records without a terminator: in
  // a block of 1024 they would have run over it.
  std::vector<BrowseFileType> types(11);
  // Both fields are filled to their last unit, so a reader that looked for a terminator would run
  // from one field into whatever follows it.
  for (BrowseFileType& type : types) {
    std::fill(std::begin(type.extension), std::end(type.extension), TCHAR('e'));
    std::fill(std::begin(type.description), std::end(type.description), TCHAR('d'));
  }
  CGlobalBuffer block;
  ASSERT_TRUE(BuildFilterText(types.data(), 11, block));
  const std::string description(80, 'd'), extension(8, 'e');
  std::string one = description + " (*." + extension + ")";
  // The zero is added as a character, since appending it as a string literal would add nothing.
  one.push_back('\0');
  one += "*." + extension;
  one.push_back('\0');
  std::string expected;
  for (int i = 0; i < 11; ++i) expected += one;
  expected.append(2, 0);
  const auto* units = reinterpret_cast<const TCHAR*>(block.GetData());
  EXPECT_EQ(std::string(units, units + block.GetSize() / sizeof(TCHAR)), expected);
  // One type takes 80 + 4 + 8 + 1 + 1 = 94 units for its description and 2 + 8 + 1 = 11 for its
  // pattern. Eleven times 105, and the two zeros, make 1157.
  EXPECT_GT(expected.size(), 1024u);
}

TEST_F(FileDialogTest, OpenGivesThePathChosenAndLeavesTheBufferWhenCancelled) {
  // The answers are used up in order: the first accepts with a path, and the second, left at its
  // defaults, cancels.
  platform::ScriptFileDialogs({{true, "C:\\Jobs\\report.pdf", 0, false, {}}, {}});
  // The buffer works both ways. Its text is the name the dialog starts with, and only an accepted
  // dialog writes the chosen path over it.
  TCHAR path[MAX_PATH] = TEXT("start.pdf");
  EXPECT_TRUE(BrowseOpenFile(nullptr, TEXT("Open"), TEXT("C:\\Jobs"), kTypes, 3, path));
  EXPECT_EQ(Utf8Of(path), "C:\\Jobs\\report.pdf");
  EXPECT_FALSE(BrowseOpenFile(nullptr, TEXT("Open"), TEXT("C:\\Jobs"), kTypes, 3, path));
  EXPECT_EQ(Utf8Of(path), "C:\\Jobs\\report.pdf");

  const auto log = platform::FileDialogLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_FALSE(log[0].save);
  EXPECT_EQ(log[0].title, "Open");
  EXPECT_EQ(log[0].initialDir, "C:\\Jobs");
  EXPECT_EQ(log[0].initialFile, "start.pdf");
  // The block ends in three zeros, the last pattern's own and two more. Reading stops at the
  // second of them, which leaves 74 of the 75 units.
  EXPECT_EQ(log[0].filter, kTypesFilter.substr(0, 74)) << "read up to its first double NUL";
  // The dialog counts its types from 1, so this is the first entry of the table.
  EXPECT_EQ(log[0].filterIndex, 1u);
  EXPECT_EQ(log[0].flags, static_cast<DWORD>(OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST |
                                             OFN_EXPLORER | OFN_ENABLESIZING));
  EXPECT_TRUE(log[0].accepted);
  EXPECT_FALSE(log[1].accepted);
}

TEST_F(FileDialogTest, TheOpenHookBringsTheDialogToTheFront) {
  // The frame is carried out of the script so that the check at the end shows the script ran;
  // otherwise the comparison inside it could be skipped unnoticed.
  HWND frame = nullptr;
  platform::ScriptFileDialogs({{true, "C:\\a.pdf", 0, false, [&](FileDialogSession& s) {
                                  frame = s.Frame();
                                  EXPECT_EQ(GetForegroundWindow(), s.Frame());
                                }}});
  TCHAR path[MAX_PATH] = TEXT("");
  EXPECT_TRUE(BrowseOpenFile(nullptr, TEXT("Open"), nullptr, kTypes, 1, path));
  EXPECT_NE(frame, nullptr);
}

// Older systems refuse a record longer than the one they know, so the size has to be chosen at run
// time. Level 2 of the one line and level 1 of the other still get the short record, and the next
// level of each gets the full one.
TEST_F(FileDialogTest, TheRecordSizeFollowsTheWindowsLevel) {
  struct Case {
    int win9x, nt;
    DWORD size;
  };
  const Case cases[] = {{2, 0, static_cast<DWORD>(OPENFILENAME_SIZE_VERSION_400)},
                        {3, 0, static_cast<DWORD>(sizeof(OPENFILENAME))},
                        {0, 1, static_cast<DWORD>(OPENFILENAME_SIZE_VERSION_400)},
                        {0, 2, static_cast<DWORD>(sizeof(OPENFILENAME))}};
  for (const Case& c : cases) {
    // Both levels are written for every case, so none is left over from the case before.
    MutableProductInfo().Win9xLevel = c.win9x;
    MutableProductInfo().NtLevel = c.nt;
    platform::ScriptFileDialogs({{true, "C:\\a.pdf", 0, false, {}}});
    TCHAR path[MAX_PATH] = TEXT("");
    EXPECT_TRUE(BrowseOpenFile(nullptr, nullptr, nullptr, kTypes, 1, path));
    EXPECT_EQ(platform::FileDialogLog().back().structSize, c.size) << c.win9x << "/" << c.nt;
  }
}

TEST_F(FileDialogTest, APathLongerThanTheBufferIsRefusedNotCut) {
  // The path has 3 + 300 + 4 = 307 characters, more than the 260 units of the buffer. A path cut
  // short would name another file, so the call fails and the old text stays.
  platform::ScriptFileDialogs({{true, "C:\\" + std::string(300, 'x') + ".pdf", 0, false, {}}});
  TCHAR path[MAX_PATH] = TEXT("keep.pdf");
  EXPECT_FALSE(BrowseOpenFile(nullptr, nullptr, nullptr, kTypes, 1, path));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  EXPECT_EQ(Utf8Of(path), "keep.pdf");
}

TEST_F(FileDialogTest, SaveAsStartsAtTheCallersTypeAndGivesBackTheOneChosen) {
  platform::ScriptFileDialogs({{true, "C:\\Out\\report.fmt", 2, false, {}}});
  TCHAR path[MAX_PATH] = TEXT("report.pdf");
  // The caller counts the types from 0 and the dialog from 1: 2 goes in as filter index 3, and the
  // chosen type 2 comes back as 1.
  int index = 2;
  EXPECT_TRUE(BrowseSaveFile(nullptr, TEXT("Save As"), TEXT("C:\\Out"), kTypes, 3, TEXT("pdf"), nullptr, nullptr,
                             nullptr, 0, path, &index));
  EXPECT_EQ(Utf8Of(path), "C:\\Out\\report.fmt");
  EXPECT_EQ(index, 1);
  const auto log = platform::FileDialogLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].save);
  EXPECT_EQ(log[0].filterIndex, 3u);
  EXPECT_EQ(log[0].defaultExtension, "pdf");
  EXPECT_EQ(log[0].flags, static_cast<DWORD>(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK |
                                             OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING))
      << "no template without a hook procedure";

  // With no answer scripted the dialog ends as cancelled.
  platform::ScriptFileDialogs({});
  EXPECT_FALSE(
      BrowseSaveFile(nullptr, nullptr, nullptr, kTypes, 3, nullptr, nullptr, nullptr, nullptr, 0, path, &index));
  EXPECT_EQ(index, 1) << "a cancelled dialog leaves the index";
  EXPECT_EQ(Utf8Of(path), "C:\\Out\\report.fmt");
}

TEST_F(FileDialogTest, ChangingTheTypeReplacesTheTypedExtensionButNotForAllFiles) {
  for (const bool onlyEdit : {false, true}) {
    SCOPED_TRACE(onlyEdit ? "the older layout" : "the combo box");
    std::vector<std::string> shown;
    std::vector<LRESULT> results;
    // The type numbers are the dialog's: 1 is pdf, 2 is fmt and 3 is all files. The scripted path
    // is left empty so that accepting takes whatever name the steps below leave in the field.
    platform::ScriptFileDialogs({{true, "", 0, onlyEdit, [&](FileDialogSession& s) {
                                    s.TypeName("C:\\Out\\report.pdf");
                                    // Changing to fmt turns report.pdf into report.fmt and returns
                                    // 1, for a name that was replaced.
                                    results.push_back(s.ChangeType(2));
                                    shown.push_back(s.ShownName());
                                    // The pattern for all files has no extension to give, so the
                                    // name stays and the result is 0.
                                    results.push_back(s.ChangeType(3));
                                    shown.push_back(s.ShownName());
                                    // An empty name stays empty, or the field would show a bare
                                    // ".pdf". A name without an extension, as in the next step,
                                    // does get one.
                                    s.TypeName("");
                                    results.push_back(s.ChangeType(1));
                                    shown.push_back(s.ShownName());
                                    s.TypeName("notes");
                                    results.push_back(s.ChangeType(1));
                                    shown.push_back(s.ShownName());
                                  }}});
    TCHAR path[MAX_PATH] = TEXT("");
    int index = 0;
    EXPECT_TRUE(
        BrowseSaveFile(nullptr, nullptr, nullptr, kTypes, 3, TEXT("pdf"), nullptr, nullptr, nullptr, 0, path, &index));
    EXPECT_EQ(shown, (std::vector<std::string>{"C:\\Out\\report.fmt", "C:\\Out\\report.fmt", "", "notes.pdf"}));
    EXPECT_EQ(results, (std::vector<LRESULT>{1, 0, 0, 1}));
    EXPECT_EQ(Utf8Of(path), "notes.pdf") << "OK takes the name shown";
    // The last change was to type 1 of the dialog, which is index 0 for the caller.
    EXPECT_EQ(index, 0);
  }
}

// The caller's hook procedure, with its template.
struct HookCalls {
  std::vector<UINT> messages;
  LPARAM user = 0;
  WPARAM command = 0;
  HWND dialog = nullptr;
};
// The hook is a plain function and cannot carry a pointer of its own, so it finds the test's
// record through this one. It must be set before the dialog opens.
HookCalls* calls = nullptr;

UINT_PTR CallerHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  calls->messages.push_back(message);
  if (message == WM_INITDIALOG) {
    calls->dialog = dialog;
    // The dialog's custom data belongs to the save function, which keeps its own record there. The
    // caller's value, 42 in the test, is therefore reached through that record and not read from
    // lCustData directly.
    const auto* record = reinterpret_cast<const OPENFILENAME*>(lParam);
    calls->user = reinterpret_cast<const SaveFileHookRecord*>(record->lCustData)->user;
  }
  if (message == WM_COMMAND) calls->command = wParam;
  // The 7 differs from the 0 and 1 that the extension handling returns, so the test can tell whose
  // result came back.
  return message == WM_NOTIFY ? 7 : 0;
}

TEST_F(FileDialogTest, TheCallersHookSeesItsTemplatesMessagesAndTakesPartInNotifications) {
  UseTestStrings();
  HookCalls recorded;
  calls = &recorded;
  LRESULT typeChange = -1;
  platform::ScriptFileDialogs({{true, "C:\\x.pdf", 0, false, [&](FileDialogSession& s) {
                                  // A failed ASSERT in here leaves only the script and not the
                                  // test, so the checks after the dialog still run.
                                  ASSERT_NE(s.Hook(), nullptr);
                                  EXPECT_EQ(GetParent(s.Hook()), s.Frame());
                                  EXPECT_NE(GetDlgItem(s.Hook(), IDOK), nullptr) << "the caller's template";
                                  SendMessage(s.Hook(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                                  s.TypeName("x.pdf");
                                  typeChange = s.ChangeType(3);  // all files: the name stays
                                }}});
  TCHAR path[MAX_PATH] = TEXT("");
  // The last argument is null because a caller who does not need the chosen type may leave the
  // index out.
  EXPECT_TRUE(BrowseSaveFile(nullptr, nullptr, nullptr, kTypes, 3, nullptr, ProductInfo.ResourceInstance,
                             MAKEINTRESOURCE(200), CallerHook, 42, path, nullptr));
  // The record lives on this test's stack, so the shared pointer is cleared before it goes.
  calls = nullptr;
  EXPECT_EQ(recorded.user, 42);
  EXPECT_EQ(recorded.command, static_cast<WPARAM>(MAKEWPARAM(IDOK, BN_CLICKED)));
  EXPECT_EQ(typeChange, 7) << "the caller's result when the name is left";
  EXPECT_NE(std::find(recorded.messages.begin(), recorded.messages.end(), static_cast<UINT>(WM_INITDIALOG)),
            recorded.messages.end());
  EXPECT_NE(std::find(recorded.messages.begin(), recorded.messages.end(), static_cast<UINT>(WM_NOTIFY)),
            recorded.messages.end());
  EXPECT_TRUE(platform::FileDialogLog().back().flags & OFN_ENABLETEMPLATE);
}

// Only a dot after the last separator starts an extension. So "C:\a.dir\b" keeps its folder and
// gains ".pdf", and "report.tar.gz" loses just ".gz". The new extension may come with or without
// its dot, and null or empty removes the old one.
TEST_F(FileDialogTest, ReplaceFileExtensionTable) {
  struct Case {
    const TCHAR* path;
    const TCHAR* extension;
    const char* result;
  };
  const Case cases[] = {
      {TEXT("C:\\a\\b.txt"), TEXT(""), "C:\\a\\b"},
      {TEXT("C:\\a\\b.txt"), nullptr, "C:\\a\\b"},
      {TEXT("C:\\a\\b.txt"), TEXT(".pdf"), "C:\\a\\b.pdf"},
      {TEXT("C:\\a\\b.txt"), TEXT("pdf"), "C:\\a\\b.pdf"},
      {TEXT("C:\\a.dir\\b"), TEXT("pdf"), "C:\\a.dir\\b.pdf"},
      {TEXT("report.tar.gz"), TEXT("fmt"), "report.tar.fmt"},
      {TEXT("C:report"), TEXT("fmt"), "C:report.fmt"},
      {TEXT(""), TEXT("pdf"), ".pdf"},
  };
  for (const Case& c : cases) {
    TCHAR path[MAX_PATH];
    // The function changes the path in place, so each case is copied from its literal into a
    // writable buffer of the full size.
    lstrcpyn(path, c.path, MAX_PATH);
    ReplaceFileExtension(path, c.extension);
    EXPECT_EQ(Utf8Of(path), c.result) << Utf8Of(c.path);
  }
  // A result that would not fit is not made.
  TCHAR full[MAX_PATH];
  // The 259 characters leave room only for the terminator. Adding ".pdf" would need 259 + 4 + 1 =
  // 264 units of the 260, so the path stays as it was.
  std::fill(full, full + MAX_PATH - 1, TCHAR('n'));
  full[MAX_PATH - 1] = 0;
  ReplaceFileExtension(full, TEXT("pdf"));
  EXPECT_EQ(Utf8Of(full), std::string(MAX_PATH - 1, 'n'));
}

}  // namespace
}  // namespace vqxtest
