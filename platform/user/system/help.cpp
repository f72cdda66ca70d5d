/*
 * Turns help requests into log entries. Both entry points convert the file name to UTF-8 and go
 * through Record, and the log can be copied out or cleared through the functions in platform.
 */
#include "platform/user/help.h"

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/user/dialogs/scripted_answers.h"

namespace {

// A log alone: the requests need no answer.
using HelpLog = platform::ScriptedAnswers<int, platform::HelpRequestRecord>;

BOOL Record(HWND owner, bool hasFile, std::string file, UINT command, ULONG_PTR data) {
  // Only HELP_QUIT may come without a file. The flag is needed because a null name and an empty
  // one both arrive as an empty string.
  if (!hasFile && command != HELP_QUIT) return platform::Fail(ERROR_INVALID_PARAMETER);
  HelpLog::Instance().Log({owner, std::move(file), command, data});
  return TRUE;
}

}  // namespace

BOOL WinHelpA(HWND owner, LPCSTR file, UINT command, ULONG_PTR data) {
  return Record(owner, file != nullptr, file ? platform::Utf8FromAnsi(file) : std::string(), command, data);
}

BOOL WinHelpW(HWND owner, LPCWSTR file, UINT command, ULONG_PTR data) {
  return Record(owner, file != nullptr, file ? platform::Utf8FromUtf16(file) : std::string(), command, data);
}

namespace platform {

std::vector<HelpRequestRecord> HelpRequestLog() { return HelpLog::Instance().LogCopy(); }

void ClearHelpRequestLog() { HelpLog::Instance().ClearLog(); }

}  // namespace platform
