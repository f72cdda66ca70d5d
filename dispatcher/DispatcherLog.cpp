// The dispatcher's log.
#include "dispatcher/DispatcherLog.h"

#include <cstdarg>
#include <cstring>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/format.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "support/base/text/PathText.h"
#include "support/system/OwnedHandles.h"
#include "support/system/files/UserFolders.h"

int GetDispatcherLogPath(LPSTR out) {
  char folder[MAX_PATH] = {};
  out[0] = 0;
  if (!GetJobsDir(folder)) return 0;
  JoinPath(folder, kDispatcherLogName, out);
  return lstrlenA(out);
}

void LogDispatcherEvent(LPCSTR text) {
  char path[MAX_PATH];
  if (!GetDispatcherLogPath(path)) return;
  // OPEN_ALWAYS creates a missing log and leaves an existing one uncut. Sharing both read and
  // write lets another thread or process hold the log open at the same moment.
  const OwnedFileHandle file(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  // The size is tested before the append, so the last line may pass the limit and the next call
  // starts afresh. SetEndOfFile cuts at the current position, hence the move to the beginning
  // first.
  if (GetFileSize(file.get(), nullptr) > kDispatcherLogLimit) {
    (void)SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
    (void)SetEndOfFile(file.get());
  }
  (void)SetFilePointer(file.get(), 0, nullptr, FILE_END);
  SYSTEMTIME now;
  GetLocalTime(&now);
  // The 32 spare bytes hold the 20 characters of the time stamp with its blank, the line end and
  // the NUL.
  char line[kDispatcherLogLineSize + 32];
  const int length = wnsprintfA(line, sizeof line, "%04u-%02u-%02u %02u:%02u:%02u %s\r\n", now.wYear, now.wMonth,
                                now.wDay, now.wHour, now.wMinute, now.wSecond, text);
  // wnsprintfA returns a negative number when it had to cut the line; the characters really in the
  // buffer are counted then.
  DWORD written = 0;
  (void)WriteFile(file.get(), line, length < 0 ? lstrlenA(line) : static_cast<DWORD>(length), &written, nullptr);
}

void LogDispatcherEventFmt(LPCSTR format, ...) {
  char text[kDispatcherLogLineSize];
  va_list arguments;
  va_start(arguments, format);
  wvnsprintfA(text, sizeof text, format, arguments);
  va_end(arguments);
  LogDispatcherEvent(text);
}
