/*
 * Drives the message box functions and the error text functions against a simulated platform and
 * compares what it recorded with expected strings and answers. A test first sets the state these
 * functions read: product info (title, silent flag), string resources, owner window stack, last
 * error and system texts. It then makes the calls and reads the box and beep logs. Because that
 * state outlives a test, the fixture gives the owner stack and title known values beforehand and
 * clears the owners and system texts afterwards. Texts are compared as UTF-8, so one set of
 * literals serves both the UNICODE and the ANSI build.
 */
#include "support/system/ErrorReporter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "platform/user/cursor.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"
#include "support/system/COwnerWindowStack.h"
#include "tests/support/support_fixture.h"

namespace {

using tstring = std::basic_string<TCHAR>;

// Codes of this test's own system texts, far from the real ones.
constexpr DWORD kTextCode = 0x20000001;
constexpr DWORD kOtherCode = 0x20000002;
// Must never be given a text with SetSystemMessageText: the tests use it for the path where the
// system knows nothing about a code.
constexpr DWORD kUnknownCode = 0x20000003;

// Strings of the tests' own resource module (test_strings.txt), and an id
// that no module has.
constexpr StringId kTwoArguments{1};
// Its string prints the second argument before the first, which shows that arguments are placed by
// number and not by order of appearance.
constexpr StringId kArgumentsSwapped{2};
constexpr StringId kNoSuchString{9999};

class ErrorReporterTest : public vqxtest::SupportTest {
 protected:
  // The base set-up runs first, so the title copied here is the one the tests find in their box
  // captions.
  void SetUp() override {
    SupportTest::SetUp();
    OwnerWindows = COwnerWindowStack();
    CopyTitle(TEXT("Vellumpage"));
  }
  // A null text removes the entry for a code, as the null row of the decoration test shows, so no
  // later test finds a text left over from this one. The base is torn down last, in reverse order
  // of SetUp.
  void TearDown() override {
    OwnerWindows = COwnerWindowStack();
    platform::SetSystemMessageText(kTextCode, nullptr);
    platform::SetSystemMessageText(kOtherCode, nullptr);
    SupportTest::TearDown();
  }
  // The copy has no bound: a title must fit AppTitle together with its terminator.
  static void CopyTitle(LPCTSTR title) { _tcscpy(MutableProductInfo().AppTitle, title); }
  static std::string Utf8(LPCTSTR text) {
#ifdef UNICODE
    return platform::Utf8FromUtf16(text);
#else
    return platform::Utf8FromAnsi(text);
#endif
  }
};

// One row of the table below: a call with fixed arguments, the box style it must produce and where
// its text comes from.
struct BoxFunction {
  const char* name;
  std::function<int()> call;
  UINT style;  // without MB_SETFOREGROUND
  // True where the text, or the sentence around it, is a string resource. Without the resource
  // library such a function has nothing to show; the others bring their own format.
  bool byId;
};

std::vector<BoxFunction> AllBoxFunctions() {
  // The lambdas copy this pointer, and the literal it points to lives as long as the program, so
  // the calls stay valid after the function has returned.
  const LPCTSTR x = TEXT("x");
  return {
      {"ShowMessageById",
       [=] {
         return ShowMessageById(kTwoArguments, {x, x});
       },
       MB_ICONERROR, true},
      {"ShowMessageFmt", [=] { return ShowMessageFmt(TEXT("f %s"), x); }, MB_ICONERROR, false},
      {"ShowInternalError", [=] { return ShowInternalError(x); }, MB_ICONERROR, true},
      {"ShowApiError", [=] { return ShowApiError(x); }, MB_ICONERROR, true},
      {"ShowGenericError", [] { return ShowGenericError(); }, MB_ICONERROR, true},
      {"ShowNumbersError", [] { return ShowNumbersError(1, 2); }, MB_ICONERROR, true},
      {"ShowInfoById", [=] { return ShowInfoById(kTwoArguments, {x}); }, MB_ICONINFORMATION, true},
      {"ShowInfoFmt", [=] { return ShowInfoFmt(TEXT("f %s"), x); }, MB_ICONINFORMATION, false},
      {"AskOkCancelById", [=] { return AskOkCancelById(kTwoArguments, {x}); }, MB_ICONINFORMATION | MB_OKCANCEL, true},
      {"AskOkCancelFmt", [=] { return AskOkCancelFmt(TEXT("f %s"), x); }, MB_ICONINFORMATION | MB_OKCANCEL, false},
      {"ShowWarningById", [=] { return ShowWarningById(kTwoArguments, {x}); }, MB_ICONWARNING, true},
      {"ShowWarningFmt", [=] { return ShowWarningFmt(TEXT("f %s"), x); }, MB_ICONWARNING, false},
      {"AskYesNoById", [=] { return AskYesNoById(kTwoArguments, {x}); }, MB_ICONQUESTION | MB_YESNO, true},
      {"AskYesNoFmt", [=] { return AskYesNoFmt(TEXT("f %s"), x); }, MB_ICONQUESTION | MB_YESNO, false},
      {"AskYesNoCancelById", [=] { return AskYesNoCancelById(kTwoArguments, {x}); }, MB_ICONQUESTION | MB_YESNOCANCEL,
       true},
      {"AskYesNoCancelFmt", [=] { return AskYesNoCancelFmt(TEXT("f %s"), x); }, MB_ICONQUESTION | MB_YESNOCANCEL,
       false},
  };
}

// Masks out the icon bits, since only the button set decides the answer. MB_ICONQUESTION |
// MB_YESNO is 0x24, masked 0x04, so IDYES; MB_ICONINFORMATION | MB_OKCANCEL is 0x41, masked 0x01,
// so IDOK.
int UnattendedAnswer(UINT style) {
  const UINT type = style & MB_TYPEMASK;
  return type == MB_YESNO || type == MB_YESNOCANCEL ? IDYES : IDOK;
}

// Every box function, silent or not, with and without the resource library:
// a shown box carries the function's style and passes the user's answer on;
// a box that is not shown answers yes to questions and OK to the rest.
TEST_F(ErrorReporterTest, EachBoxShowsOrAnswersByItself) {
  for (const bool silent : {false, true}) {
    for (const bool resources : {false, true}) {
      // Each of the four passes starts from fresh product info. The title is copied after the
      // reset because the captions are compared with it.
      ResetProductInfo();
      CopyTitle(TEXT("Vellumpage"));
      MutableProductInfo().Silent = silent ? 1 : 0;
      if (resources) UseTestStrings();
      for (const BoxFunction& f : AllBoxFunctions()) {
        SCOPED_TRACE(std::string(f.name) + (silent ? " silent" : "") + (resources ? " with strings" : ""));
        platform::ClearMessageBoxLog();
        platform::ScriptMessageBoxAnswers({IDNO});  // an answer no unattended box gives
        const int answer = f.call();
        // In the pass that is neither silent nor has strings, the functions with their own format
        // show a box while the by-id ones answer for themselves. In both silent passes nothing is
        // shown.
        const bool shown = !silent && (resources || !f.byId);
        const auto log = platform::MessageBoxLog();
        // An ASSERT, because log[0] is read next and must exist.
        ASSERT_EQ(log.size(), shown ? 1u : 0u);
        if (shown) {
          EXPECT_EQ(log[0].style, f.style | MB_SETFOREGROUND);
          EXPECT_EQ(log[0].caption, "Vellumpage");
          EXPECT_FALSE(log[0].text.empty());
          EXPECT_EQ(answer, IDNO);
        } else {
          EXPECT_EQ(answer, UnattendedAnswer(f.style));
        }
      }
    }
  }
}

// With no text to show, the answer follows from the button set alone: a yes/no question gives
// IDYES, a plain message IDOK. The beep is left out along with the box.
TEST_F(ErrorReporterTest, ByIdBoxWithAMissingStringIsNotShown) {
  UseTestStrings();
  EXPECT_EQ(AskYesNoById(kNoSuchString, {TEXT("x")}), IDYES);
  EXPECT_EQ(ShowMessageById(kNoSuchString), IDOK);
  EXPECT_EQ(ShowMessageBox(TEXT(""), MB_ICONERROR | MB_YESNOCANCEL), IDYES);
  EXPECT_TRUE(platform::MessageBoxLog().empty());
  EXPECT_TRUE(platform::MessageBeepLog().empty());
}

TEST_F(ErrorReporterTest, MessagesReadAsComposed) {
  UseTestStrings();
  platform::SetSystemMessageText(kTextCode, "Access is denied.");
  // A made-up handle. It is only carried from the owner stack to the log and compared there, so no
  // such window has to exist.
  const HWND viewer = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4711));
  OwnerWindows.Push(viewer);

  ShowInternalError(TEXT("malloc failed"));
  // ShowApiError takes its reason from the last error, so the code has to be set directly before
  // the call. The second call runs with 0 and must end after "failed." without a blank reason.
  SetLastError(kTextCode);
  ShowApiError(TEXT("CreateProcess"));
  SetLastError(0);
  ShowApiError(TEXT("FindNextFile"));
  // A negative number and the largest 32-bit int, both of which must come out as signed decimals.
  ShowNumbersError(-3, 2147483647);
  ShowGenericError();
  ShowMessageById(kArgumentsSwapped, {TEXT("first"), TEXT("second")});

  const auto log = platform::MessageBoxLog();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0].text, "Internal: malloc failed");
  EXPECT_EQ(log[1].text, "Call CreateProcess failed.\n\nAccess is denied.");
  EXPECT_EQ(log[2].text, "Call FindNextFile failed.");
  EXPECT_EQ(log[3].text, "Numbers -3 and 2147483647.");
  EXPECT_EQ(log[4].text, "Generic failure.");
  EXPECT_EQ(log[5].text, "second then first");
  for (const auto& box : log) EXPECT_EQ(box.owner, viewer);
}

// The warning starts under a wait cursor and with a last error set. The user must get the arrow to
// click with, and the caller must still find its own error code after the box, although showing it
// involves several system calls.
TEST_F(ErrorReporterTest, BoxSetsTheArrowBeepsAndKeepsTheLastError) {
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  SetLastError(ERROR_FILE_EXISTS);
  ShowWarningFmt(TEXT("careful"));
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
  EXPECT_EQ(platform::MessageBeepLog(), std::vector<UINT>{MB_OK});
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
}

// An unattended run has nobody to confirm, so a question counts as confirmed and the code it
// guards goes ahead.
TEST_F(ErrorReporterTest, SilentModeAnswersQuestionsWithYesSoGuardedActionsRun) {
  MutableProductInfo().Silent = 1;
  UseTestStrings();
  bool deleted = false;
  if (AskYesNoFmt(TEXT("Delete %s?"), TEXT("report.pdf")) == IDYES) deleted = true;
  EXPECT_TRUE(deleted);
  EXPECT_TRUE(platform::MessageBoxLog().empty());
}

// A name that holds '%' is an argument, never a format.
TEST_F(ErrorReporterTest, PercentInANameIsPrintedAsText) {
  UseTestStrings();
  // Used as a format, this name would make the formatter fetch arguments that were never passed,
  // and %n would even write through one of them.
  const LPCTSTR name = TEXT("100%s %d %n done");
  ShowMessageFmt(TEXT("Cannot open %s."), name);
  ShowInternalError(name);
  const auto log = platform::MessageBoxLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, "Cannot open 100%s %d %n done.");
  EXPECT_EQ(log[1].text, "Internal: 100%s %d %n done");
}

// The limit applies to the finished text, not to the argument: "Internal: " takes 10 of the 511
// characters and leaves 501 for the name.
TEST_F(ErrorReporterTest, LongTextsAreCutTo511Characters) {
  UseTestStrings();
  const tstring longName(2000, TEXT('n'));
  ShowMessageFmt(TEXT("%s"), longName.c_str());
  ShowInternalError(longName.c_str());
  const auto log = platform::MessageBoxLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, std::string(511, 'n'));
  EXPECT_EQ(log[1].text, "Internal: " + std::string(501, 'n'));
}

#ifndef UNICODE
TEST_F(ErrorReporterTest, CutTextNeverEndsInHalfADoubleByteCharacter) {
  // Has to come before the call: 0x83 starts a double-byte character only in the Japanese code
  // page.
  UseJapaneseSystem();
  // 510 single bytes, then "タ" (0x83 0x5E) across the 511-byte limit.
  const std::string text = std::string(510, 'a') + "\x83\x5E";
  ShowMessageFmt("%s", text.c_str());
  const auto log = platform::MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  // A plain cut at 511 would keep the lead byte 0x83 without its 0x5E, so the lead byte is dropped
  // as well and 510 remain.
  EXPECT_EQ(log[0].text, std::string(510, 'a'));
}
#endif

// The result is made to follow an unfinished sentence: it opens with the full stop of that
// sentence and a blank line, and gives up its own full stop for the one that comes after. "Call
// CreateProcess failed" plus this text plus "." is the message expected in MessagesReadAsComposed.
TEST_F(ErrorReporterTest, FormatErrorTextDecoratesTheSystemSentence) {
  struct Row {
    const char* system;  // FormatMessage adds "\r\n"
    std::string expected;
  } rows[] = {
      {"Access is denied.", ".\n\nAccess is denied"},
      {"Two breaks.\r\n\n\r", ".\n\nTwo breaks"},  // every line break, then one full stop
      {"x..", ".\n\nx."},                          // only one full stop goes
      {"No stop", ".\n\nNo stop"},
      {"\r\n", ""},   // nothing but breaks: the decoration goes too
      {nullptr, ""},  // no text for the code
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.system ? row.system : "(none)");
    platform::SetSystemMessageText(kTextCode, row.system);
    EXPECT_EQ(Utf8(FormatErrorText(kTextCode)), row.expected);
  }
  // Code 0 means no error, so there is nothing to decorate.
  EXPECT_EQ(Utf8(FormatErrorText(0)), "");
}

TEST_F(ErrorReporterTest, FormatErrorTextIsCutTo255Characters) {
  // The raw text is 253 + 2 units and fits FormatMessage's 256; decorated it
  // would be 258, so the cut takes the line break and one 'b'.
  const std::string system(253, 'b');
  platform::SetSystemMessageText(kTextCode, system.c_str());
  // 3 characters of decoration and 252 of text make up the 255.
  EXPECT_EQ(Utf8(FormatErrorText(kTextCode)), ".\n\n" + std::string(252, 'b'));
  // A text FormatMessage cannot fit is no text, as on Windows.
  platform::SetSystemMessageText(kTextCode, std::string(300, 'c').c_str());
  EXPECT_EQ(Utf8(FormatErrorText(kTextCode)), "");
}

// The raw variants skip the decoration and keep the line break that FormatMessage adds. Code 0 and
// an unknown code both give an empty string that can still be read, not a null pointer.
TEST_F(ErrorReporterTest, RawTextIsTheSystemsOwn) {
  platform::SetSystemMessageText(kTextCode, "Access is denied.");
  EXPECT_EQ(Utf8(FormatErrorRawText(kTextCode)), "Access is denied.\r\n");
  SetLastError(kTextCode);
  EXPECT_EQ(Utf8(GetLastErrorRawText()), "Access is denied.\r\n");
  EXPECT_EQ(Utf8(FormatErrorRawText(0)), "");
  EXPECT_EQ(Utf8(FormatErrorRawText(kUnknownCode)), "");
}

TEST_F(ErrorReporterTest, LastErrorTextAndItsCopy) {
  platform::SetSystemMessageText(kTextCode, "Access is denied.");
  SetLastError(kTextCode);
  EXPECT_EQ(Utf8(GetLastErrorText()), ".\n\nAccess is denied");
  TCHAR copy[8];
  // Reads the last error again, so it also depends on the GetLastErrorText call above having left
  // the code in place. The 8 units hold 3 of decoration, 4 of text and the terminator.
  EXPECT_EQ(CopyLastErrorText(copy, 8), copy);
  EXPECT_EQ(Utf8(copy), ".\n\nAcce");
  // Asking for the text of a code the system does not know keeps the code.
  SetLastError(kUnknownCode);
  EXPECT_EQ(Utf8(GetLastErrorText()), "");
  EXPECT_EQ(GetLastError(), kUnknownCode);
}

// The functions return a pointer to a buffer they keep. The first pointer is read only after the
// other thread has formatted its own text, so with one buffer for all threads it would read
// "Theirs".
TEST_F(ErrorReporterTest, EachThreadHasItsOwnErrorText) {
  platform::SetSystemMessageText(kTextCode, "Mine.");
  platform::SetSystemMessageText(kOtherCode, "Theirs.");
  const LPCTSTR mine = FormatErrorText(kTextCode);
  std::string theirs;
  // Converted to a string inside the thread, because the buffer belongs to that thread and need
  // not outlive it.
  std::thread other([&] { theirs = Utf8(FormatErrorText(kOtherCode)); });
  other.join();
  EXPECT_EQ(theirs, ".\n\nTheirs");
  EXPECT_EQ(Utf8(mine), ".\n\nMine");
}

}  // namespace
