// E-mail through the platform's Simple MAPI: whether mail is offered, and
// the message handed to the mail program with its one attachment.
#include "viewer/MapiMail.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "platform/mapi/simple_mapi.h"
#include "platform/registry/profile.h"
#include "platform/user/messagebox.h"
#include "tests/viewer/reader_fixture.h"

namespace {

// Runs the mail functions against a scripted mail program and compares their return values, the
// reported error texts and the recorded messages. Every test starts with a four-byte
// C:\Out\Report.pdf and an empty send log, so entries found later come from that test's own sends.
class MapiMailTest : public vqxtest::ReaderLibraryTest {
 protected:
  void SetUp() override {
    ReaderLibraryTest::SetUp();
    ASSERT_TRUE(CreateDirectoryA("C:\\Out", nullptr));
    WriteMachineFile("C:\\Out\\Report.pdf", fixtures::Bytes{'%', 'P', 'D', 'F'});
    platform::ClearMapiSendLog();
  }
};

TEST_F(MapiMailTest, MailIsOfferedOnlyWhenWinIniSaysSo) {
  EXPECT_EQ(IsMapiAvailable(), 0) << "no [Mail] section, although mapi32.dll is there";
  // The setting is looked up on each call: within one process the answer goes from 0 to 1 and back
  // to 0 as the value changes.
  ASSERT_TRUE(WriteProfileStringA("Mail", "MAPI", "1"));
  EXPECT_EQ(IsMapiAvailable(), 1);
  ASSERT_TRUE(WriteProfileStringA("Mail", "MAPI", "0"));
  EXPECT_EQ(IsMapiAvailable(), 0);
  EXPECT_EQ(Reports(), "");
}

// The mail program's answers: sent and cancelled count as done, anything
// else is a failure that names the call and its return code.
TEST_F(MapiMailTest, TheMailProgramsAnswerDecidesTheResult) {
  struct Case {
    ULONG answer;
    int result;
    const char* report;
  };
  const Case cases[] = {
      {SUCCESS_SUCCESS, 1, ""},
      {MAPI_USER_ABORT, 1, ""},
      {MAPI_E_FAILURE, 0, "The system call MAPISendMail failed\n\nreturn code 2.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    platform::ClearMessageBoxLog();
    // The send log accumulates, so without this the second case would find two entries and fail
    // the size check below.
    platform::ClearMapiSendLog();
    platform::ScriptMapiSends({c.answer});
    // No such window exists; the value only has to come back unchanged in uiParam.
    const HWND owner = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(SendFileByMail("C:\\Out\\Report.pdf", owner), c.result);
    EXPECT_EQ(Reports(), c.report);
    const auto sent = platform::MapiSendLog();
    // The failing case is logged too, so an entry means the message reached the mail program, not
    // that it was sent.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].uiParam, reinterpret_cast<ULONG_PTR>(owner));
    EXPECT_EQ(sent[0].flags, static_cast<FLAGS>(MAPI_LOGON_UI | MAPI_DIALOG));
    EXPECT_EQ(sent[0].subject, "");
    EXPECT_EQ(sent[0].noteText, "");
    ASSERT_EQ(sent[0].attachments.size(), 1u);
    EXPECT_EQ(sent[0].attachments[0].path, "C:\\Out\\Report.pdf");
    EXPECT_EQ(sent[0].attachments[0].fileName, "Report.pdf");
    // Simple MAPI's value for an attachment with no position in the note text.
    EXPECT_EQ(sent[0].attachments[0].position, 0xFFFFFFFFu);
  }
}

TEST_F(MapiMailTest, APathWithoutABackslashIsItsOwnAttachmentName) {
  // Makes the bare name resolve to the fixture's file, while the path handed over stays relative.
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Out"));
  EXPECT_EQ(SendFileByMail("Report.pdf", nullptr), 1);
  const auto sent = platform::MapiSendLog();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].attachments[0].path, "Report.pdf");
  EXPECT_EQ(sent[0].attachments[0].fileName, "Report.pdf");
}

TEST_F(MapiMailTest, AMissingFileIsRefusedByTheMailProgram) {
  // Code 11 is MAPI_E_ATTACHMENT_NOT_FOUND.
  EXPECT_EQ(SendFileByMail("C:\\Out\\Gone.pdf", nullptr), 0);
  EXPECT_EQ(Reports(), "The system call MAPISendMail failed\n\nreturn code 11.\n");
  EXPECT_TRUE(platform::MapiSendLog().empty()) << "nothing was shown to the user";
}

}  // namespace
