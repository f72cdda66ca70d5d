/*
 * Checks message boxes that nobody answers, then the cursor and the system metrics. A box takes
 * its answer from the script while that lasts and falls back to a default for its style; either
 * way it is added to a log with its text in UTF-8. Script and log belong to the machine state, so
 * setting the machine root again drops both.
 */
#include "platform/user/messagebox.h"

#include <gtest/gtest.h>

#include "platform/user/cursor.h"
#include "platform/user/metrics.h"
#include "tests/common/machine_fixture.h"

namespace {

using vqxtest::MachineTest;

TEST_F(MachineTest, UnattendedBoxesGiveTheirDefaultAnswer) {
  // The default is not simply the first button: Retry/Cancel gives Cancel and Abort/Retry/Ignore
  // gives Ignore.
  struct Row {
    UINT style;
    int answer;
  } rows[] = {{MB_OK | MB_ICONERROR, IDOK}, {MB_OKCANCEL, IDOK},        {MB_YESNO | MB_ICONQUESTION, IDYES},
              {MB_YESNOCANCEL, IDYES},      {MB_RETRYCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDIGNORE}};
  for (const Row& row : rows) EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", row.style), row.answer);
  EXPECT_EQ(platform::MessageBoxLog().size(), std::size(rows));
}

TEST_F(MachineTest, BoxesAreRecordedAndAnsweredFromTheScript) {
  platform::ScriptMessageBoxAnswers({IDNO, IDCANCEL});
  EXPECT_EQ(MessageBoxW(nullptr, u"Delete \u00E9?", u"Vellumpage", MB_YESNO), IDNO);
  // \xE9 is one byte in the ANSI code page and becomes C3 A9 in the log.
  EXPECT_EQ(MessageBoxA(nullptr, "Save caf\xE9?", "Vellumpage", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "Done", nullptr, MB_OK), IDOK);  // the script is used up
  const auto log = platform::MessageBoxLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].text, "Delete \xC3\xA9?");
  EXPECT_EQ(log[1].text, "Save caf\xC3\xA9?");
  EXPECT_EQ(log[1].style, static_cast<UINT>(MB_YESNOCANCEL));
  EXPECT_EQ(log[2].caption, "Error");
  EXPECT_TRUE(MessageBeep(MB_OK));
  EXPECT_EQ(platform::MessageBeepLog().size(), 1u);
}

TEST_F(MachineTest, ScriptAndLogEndWithTheTest) {
  platform::ScriptMessageBoxAnswers({IDNO});
  MessageBoxA(nullptr, "a", "b", MB_OK);
  platform::SetMachineRoot(Root());
  EXPECT_TRUE(platform::MessageBoxLog().empty());
  EXPECT_EQ(MessageBoxA(nullptr, "a", "b", MB_YESNO), IDYES);
}

TEST(Cursor, SetCursorReturnsThePreviousOneAndShowCursorCounts) {
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  ASSERT_NE(wait, nullptr);
  ASSERT_NE(wait, arrow);
  SetCursor(arrow);
  // The arrow was set just before so that the value returned here is known.
  EXPECT_EQ(SetCursor(wait), arrow);
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
  const int shown = ShowCursor(TRUE);
  // ShowCursor returns the new count, so the pair leaves it as it was found.
  EXPECT_EQ(ShowCursor(FALSE), shown - 1);
}

TEST_F(MachineTest, MetricsComeFromTheProfile) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_DBCSENABLED), 0);
  UseProfile(vqxtest::ProfileNamed("winxp-932"));
  EXPECT_EQ(GetSystemMetrics(SM_DBCSENABLED), 1);
  EXPECT_EQ(GetSystemMetrics(12345), 0);
}

}  // namespace
