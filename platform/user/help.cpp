#include "platform/user/help.h"

#include "platform/base/call_log.h"
#include "platform/base/codepage.h"
#include "platform/base/error.h"

namespace {

using HelpLog = platform::CallLog<platform::HelpRequestRecord>;

BOOL Record(HWND owner, bool hasFile, std::string file, UINT command, ULONG_PTR data) {
  if (!hasFile && command != HELP_QUIT) return platform::Fail(ERROR_INVALID_PARAMETER);
  HelpLog::Instance().Add({owner, std::move(file), command, data});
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

std::vector<HelpRequestRecord> HelpRequestLog() { return HelpLog::Instance().Records(); }

void ClearHelpRequestLog() { HelpLog::Instance().Clear(); }

}  // namespace platform
