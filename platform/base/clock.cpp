/*
 * Supplies the Win32 time calls from the host's clocks or from a settable test clock, and converts
 * between file times and calendar dates. Both sources meet in NowAsFileTime and GetTickCount64,
 * which look at the test clock's switch first, so the calls built on them follow it without
 * knowing. Dates are worked out by counting days from 1601-01-01, in one direction by stepping
 * through years and in the other by formula. Local time is UTC shifted by the bias read from the
 * machine profile at the time of the call.
 */
#include "platform/base/clock.h"

#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/base/error.h"
#include "platform/base/machine.h"

namespace {

constexpr ULONGLONG kTicksPerMillisecond = 10000;
constexpr ULONGLONG kTicksPerDay = 864000000000ULL;
// 100-nanosecond units from 1601-01-01 to 1970-01-01.
constexpr ULONGLONG kUnixEpochAsFileTime = 116444736000000000ULL;

// The mutex guards `utc` and `tick`, which change together. The switch is atomic so that calls on
// the real clock can test it without taking the lock.
struct TestClock {
  std::mutex mutex;
  std::atomic<bool> on{false};
  ULONGLONG utc = 0;  // file time
  ULONGLONG tick = 0;
};

// The object is never destroyed, so code that runs during static destruction can still ask for the
// time.
TestClock& Test() {
  static auto* clock = new TestClock;
  return *clock;
}

ULONGLONG NowAsFileTime() {
  TestClock& test = Test();
  if (test.on) {
    std::lock_guard<std::mutex> lock(test.mutex);
    return test.utc;
  }
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return platform::FileTimeFromUnixNanoseconds(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
}

// The product is formed signed and then made unsigned. A negative bias wraps, and adding it modulo
// 2^64 subtracts the right amount. A bias of 60 minutes is 36,000,000,000 ticks.
ULONGLONG BiasTicks() {
  return static_cast<ULONGLONG>(static_cast<LONGLONG>(platform::Machine().timeZoneBiasMinutes) * 60 * 1000 *
                                static_cast<LONGLONG>(kTicksPerMillisecond));
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
// The month must be 1 to 12, as it indexes the table directly.
int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Days since 1601-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(int year, int month, int day) {
  long long days = 0;
  const int y = year - 1601;
  // 1601 opens a 400-year Gregorian cycle, so these quotients count the leap days of the years
  // already past. For 1970, y is 369: 134685 + 92 - 3 + 0 = 134774 days, which is the Unix epoch
  // constant divided by the ticks of a day.
  days += 365LL * y + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + day - 1;
}

}  // namespace

// Keeps the low 32 bits, so the value wraps to 0 after about 49.7 days; callers should compare
// differences, not absolute values.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG GetTickCount64() {
  TestClock& test = Test();
  if (test.on) {
    std::lock_guard<std::mutex> lock(test.mutex);
    return test.tick;
  }
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 1000 + static_cast<ULONGLONG>(now.tv_nsec) / 1000000;
}

void Sleep(DWORD milliseconds) {
  // Nothing waits here; the yield gives other threads a turn, so a loop that polls with Sleep does
  // not starve them.
  if (Test().on) {
    platform::AdvanceTestClock(milliseconds);
    std::this_thread::yield();
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void GetSystemTimeAsFileTime(LPFILETIME time) { *time = platform::MakeFileTime(NowAsFileTime()); }

// The clock always holds a time between 1601 and 30827 (the test clock
// takes no other), far inside what FileTimeToSystemTime converts.
void GetSystemTime(LPSYSTEMTIME time) {
  const FILETIME now = platform::MakeFileTime(NowAsFileTime());
  (void)FileTimeToSystemTime(&now, time);
}

void GetLocalTime(LPSYSTEMTIME time) {
  const FILETIME now = platform::MakeFileTime(NowAsFileTime() + BiasTicks());
  (void)FileTimeToSystemTime(&now, time);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
  const ULONGLONG value = platform::FileTimeValue(*fileTime);
  // File times with the top bit set are refused, and the caller's structure is left untouched.
  if (value >= 0x8000000000000000ULL) return platform::Fail(ERROR_INVALID_PARAMETER);
  long long days = static_cast<long long>(value / kTicksPerDay);
  const ULONGLONG inDay = value % kTicksPerDay;
  // Sunday is 0 in this field, so day 0, a Monday, must come out as 1.
  systemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  int year = 1601;
  // Whole years are taken off until `days` is the zero-based day within `year`; the month loop
  // below does the same with months. That is why 1 is added for wDay.
  for (;;) {
    const int length = IsLeap(year) ? 366 : 365;
    if (days < length) break;
    days -= length;
    ++year;
  }
  int month = 1;
  while (days >= DaysInMonth(year, month)) days -= DaysInMonth(year, month++);
  // What is left below a millisecond is dropped, so a file time does not always survive a round
  // trip through SYSTEMTIME.
  const ULONGLONG ms = inDay / kTicksPerMillisecond;
  systemTime->wYear = static_cast<WORD>(year);
  systemTime->wMonth = static_cast<WORD>(month);
  systemTime->wDay = static_cast<WORD>(days + 1);
  systemTime->wHour = static_cast<WORD>(ms / 3600000);
  systemTime->wMinute = static_cast<WORD>(ms / 60000 % 60);
  systemTime->wSecond = static_cast<WORD>(ms / 1000 % 60);
  systemTime->wMilliseconds = static_cast<WORD>(ms % 1000);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* t, LPFILETIME fileTime) {
  // The month is checked before DaysInMonth uses it as an index, so the order of these tests
  // matters. The day of the week is not looked at.
  if (t->wYear < 1601 || t->wYear > 30827 || t->wMonth < 1 || t->wMonth > 12 || t->wDay < 1 ||
      t->wDay > DaysInMonth(t->wYear, t->wMonth) || t->wHour > 23 || t->wMinute > 59 || t->wSecond > 59 ||
      t->wMilliseconds > 999)
    return platform::Fail(ERROR_INVALID_PARAMETER);
  // 01:02:03.004 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004.
  const ULONGLONG ms =
      ((static_cast<ULONGLONG>(t->wHour) * 60 + t->wMinute) * 60 + t->wSecond) * 1000 + t->wMilliseconds;
  *fileTime = platform::MakeFileTime(
      static_cast<ULONGLONG>(DaysFromCivil(t->wYear, t->wMonth, t->wDay)) * kTicksPerDay + ms * kTicksPerMillisecond);
  return TRUE;
}

// The profile's present bias is applied whatever the date of the file time.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
  *localFileTime = platform::MakeFileTime(platform::FileTimeValue(*fileTime) + BiasTicks());
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
  *fileTime = platform::MakeFileTime(platform::FileTimeValue(*localFileTime) - BiasTicks());
  return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  const ULONGLONG x = platform::FileTimeValue(*a), y = platform::FileTimeValue(*b);
  return x < y ? -1 : x > y ? 1 : 0;
}

namespace platform {

namespace {

// A test that sets the clock to a day that does not exist has a fault of its
// own; it stops here instead of running on a clock of whatever the stack held.
ULONGLONG TestFileTime(const SYSTEMTIME& time) {
  FILETIME fileTime;
  if (!SystemTimeToFileTime(&time, &fileTime)) {
    std::fprintf(stderr, "test clock: %04u-%02u-%02u %02u:%02u:%02u.%03u is not a valid time\n", time.wYear,
                 time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
    std::abort();
  }
  return FileTimeValue(fileTime);
}

void SetTestClock(ULONGLONG utc, ULONGLONG tickCount) {
  TestClock& test = Test();
  // The values are stored before the switch goes on, and readers take the same lock, so a thread
  // that sees the test clock on finds both values set.
  std::lock_guard<std::mutex> lock(test.mutex);
  test.utc = utc;
  test.tick = tickCount;
  test.on = true;
}

}  // namespace

void UseTestClock(const SYSTEMTIME& utc, ULONGLONG tickCount) { SetTestClock(TestFileTime(utc), tickCount); }

void SetTestLocalTime(const SYSTEMTIME& local) {
  // The tick count of a running test clock is kept; otherwise it starts at 1000. GetTickCount64
  // locks the clock's mutex, which is not recursive, so it has to be finished before SetTestClock
  // takes the lock, as it is when evaluated as an argument.
  SetTestClock(TestFileTime(local) - BiasTicks(), IsTestClock() ? GetTickCount64() : 1000);
}

void AdvanceTestClock(DWORD milliseconds) {
  TestClock& test = Test();
  std::lock_guard<std::mutex> lock(test.mutex);
  test.utc += static_cast<ULONGLONG>(milliseconds) * kTicksPerMillisecond;
  test.tick += milliseconds;
}

void UseRealClock() { Test().on = false; }
bool IsTestClock() { return Test().on; }

ULONGLONG FileTimeFromUnixNanoseconds(long long nanoseconds) {
  // For a time before 1970 the negative count wraps when made unsigned, and the sum still comes
  // out right. Fractions of 100 nanoseconds are cut off.
  return kUnixEpochAsFileTime + static_cast<ULONGLONG>(nanoseconds / 100);
}

long long UnixNanosecondsFromFileTime(ULONGLONG fileTime) {
  return (static_cast<long long>(fileTime) - static_cast<long long>(kUnixEpochAsFileTime)) * 100;
}

}  // namespace platform
