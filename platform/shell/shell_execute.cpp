/*
 * Decides whether a request to open something would be accepted, and records it instead of
 * starting a program. ShellExecuteA and ShellExecuteW turn their texts into UTF-16 and pass them
 * to Execute, which checks the verb, then the file or address, and logs only what passes both. The
 * log is shared by all threads of the process and is read or cleared by the functions at the end.
 */
#include "platform/shell/shell_execute.h"

#include "platform/base/codepage.h"
#include "platform/kernel/files.h"
#include "platform/user/dialogs/scripted_answers.h"

namespace {

// A log alone: the requests need no answer.
using ShellLog = platform::ScriptedAnswers<int, platform::ShellExecuteRecord>;

HINSTANCE Result(ULONG_PTR code) { return reinterpret_cast<HINSTANCE>(code); }

bool StartsWithNoCase(std::u16string_view text, std::u16string_view start) {
  return text.size() >= start.size() && platform::CompareNoCase(text.substr(0, start.size()), start) == 0;
}

bool IsAddress(std::u16string_view file) {
  return StartsWithNoCase(file, u"http://") || StartsWithNoCase(file, u"https://") ||
         StartsWithNoCase(file, u"mailto:");
}

// Every text as UTF-16; a null text is empty.
HINSTANCE Execute(HWND owner, std::u16string verb, std::u16string file, std::u16string parameters,
                  std::u16string folder, INT show) {
  // The verb is checked first, so an unknown verb gives SE_ERR_NOASSOC even when the file does not
  // exist.
  if (!verb.empty() && platform::CompareNoCase(verb, u"open") != 0) return Result(SE_ERR_NOASSOC);
  if (file.empty()) return Result(SE_ERR_FNF);
  if (!IsAddress(file)) {
    // Any other scheme ("file:", "javascript:", a drive letter is not one).
    const size_t colon = file.find(u':');
    // The first colon decides: in "C:\a.txt" it is at 1, a drive letter, and the check of the file
    // follows; in "file:x" it is at 4 and the request is refused.
    if (colon != std::u16string::npos && colon > 1) return Result(SE_ERR_NOASSOC);
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return Result(SE_ERR_FNF);
  }
  ShellLog::Instance().Log({owner, platform::Utf8FromUtf16(verb), platform::Utf8FromUtf16(file),
                            platform::Utf8FromUtf16(parameters), platform::Utf8FromUtf16(folder), show});
  // Any value above 32 tells the caller that the call succeeded.
  return Result(42);
}

// The overloads let both entry points share one form. The null test is needed because a string
// cannot be built from a null pointer.
std::u16string Wide(LPCSTR text) { return text ? platform::Utf16FromAnsi(text) : std::u16string(); }
std::u16string Wide(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show) {
  return Execute(owner, Wide(verb), Wide(file), Wide(parameters), Wide(folder), show);
}

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder, INT show) {
  return Execute(owner, Wide(verb), Wide(file), Wide(parameters), Wide(folder), show);
}

namespace platform {

std::vector<ShellExecuteRecord> ShellExecuteLog() { return ShellLog::Instance().LogCopy(); }

void ClearShellExecuteLog() { ShellLog::Instance().ClearLog(); }

}  // namespace platform
