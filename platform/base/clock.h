// Time: the tick count, sleeping, the system and local time, and file times.
//
// Tests can drive the clock: with the test clock on, time stands still until
// a test advances it, and Sleep advances it instead of waiting, so nothing
// sleeps for real time. Local time is UTC plus the machine profile's bias.
#pragma once

#include "platform/base/types.h"

DWORD GetTickCount();
ULONGLONG GetTickCount64();
void Sleep(DWORD milliseconds);
void GetSystemTime(LPSYSTEMTIME time);
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTimeAsFileTime(LPFILETIME time);
[[nodiscard]] BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
[[nodiscard]] BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
[[nodiscard]] BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
[[nodiscard]] BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

#define INFINITE 0xFFFFFFFF

namespace platform {

// Turns the test clock on, set to the given UTC time and tick count. A time
// that is not a valid date (SystemTimeToFileTime refuses it) is a fault of
// the calling test: it is written to standard error and the process aborts.
void UseTestClock(const SYSTEMTIME& utc, ULONGLONG tickCount = 1000);
// Sets the test clock so that GetLocalTime returns `local` (the profile's
// bias is taken off); turns the test clock on. A time that is not a valid
// date aborts as in UseTestClock.
void SetTestLocalTime(const SYSTEMTIME& local);
// Moves the test clock forward.
void AdvanceTestClock(DWORD milliseconds);
// Back to the host's clock.
void UseRealClock();
bool IsTestClock();

// 100-nanosecond units since 1601 for a Unix time in nanoseconds, and back.
ULONGLONG FileTimeFromUnixNanoseconds(long long nanoseconds);
long long UnixNanosecondsFromFileTime(ULONGLONG fileTime);
inline ULONGLONG FileTimeValue(const FILETIME& t) {
  return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}
inline FILETIME MakeFileTime(ULONGLONG v) { return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; }

}  // namespace platform
