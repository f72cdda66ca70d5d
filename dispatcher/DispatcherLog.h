// The dispatcher's log: what it refused or could not do with the records
// and jobs it received, for the user or an administrator to look at later.
// The dispatcher runs without a visible window, and records come from other
// processes, so such events are written here rather than shown.
//
// The log is the text file kDispatcherLogName in the user's jobs folder,
// one line per event: the local time and the text. When the file has grown
// beyond kDispatcherLogLimit bytes it is started afresh. Writing never
// reports a failure (a log that cannot be written loses the line). Any
// thread.
#pragma once

#include "platform/base/types.h"

constexpr char kDispatcherLogName[] = "dispatcher.log";
constexpr DWORD kDispatcherLogLimit = 256 * 1024;

// Appends one line; `text` is cut to kDispatcherLogLineSize bytes.
void LogDispatcherEvent(LPCSTR text);
// printf-style (wsprintf family), the format a literal of the code.
void LogDispatcherEventFmt(LPCSTR format, ...);
constexpr int kDispatcherLogLineSize = 512;

// The log's path into `out` (MAX_PATH bytes); 0 without a jobs folder.
int GetDispatcherLogPath(LPSTR out);
