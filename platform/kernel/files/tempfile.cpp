// GetTempFileName.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/files/faults.h"
#include "platform/kernel/files/host_io.h"

namespace platform {
namespace {

constexpr size_t kPrefixUnits = 3;
constexpr unsigned kNumbers = 0x10000;

// Numbers are tried in turn from here; the start differs between processes
// so that they rarely try the same names.
unsigned NextNumber() {
  static std::atomic<unsigned> counter{(GetTickCount() ^ static_cast<unsigned>(getpid()) * 2654435761u)};
  return counter.fetch_add(1) % kNumbers;
}

std::u16string TempName(const std::u16string& folder, const std::u16string& prefix, unsigned number) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", number & 0xFFFF);
  std::u16string text = folder;
  if (!text.empty() && text.back() != u'\\' && text.back() != u'/') text += u'\\';
  return text + prefix + Utf16FromUtf8(hex) + u".tmp";
}

bool FolderExists(const std::u16string& folder) {
  ResolvedPath path;
  HostStat status;
  return ResolvePath(folder.c_str(), &path) && StatPath(path.host, true, &status) && S_ISDIR(status.mode);
}

// Creates the file exclusively: 1 when created, 0 when the name is taken,
// -1 on failure (last error set).
int CreateExclusive(const std::u16string& name) {
  // The fault check comes before the host lookup, which scans the folder for
  // a name that differs only in case.
  WindowsPath parsed;
  if (!ParseWindowsPath(name, &parsed)) return -1;
  DWORD error = 0;
  if (FaultTriggered(FaultOp::Open, parsed.Text(), &error)) {
    if (error == ERROR_FILE_EXISTS) return 0;
    Fail(error);
    return -1;
  }
  std::string host;
  if (!HostPathFromParsed(parsed, &host)) return -1;
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    close(fd);
    return 1;
  }
  if (errno == EEXIST) return 0;
  FailForPath(errno, host);
  return -1;
}

// The number used, or 0 with the last error set. `ansi` measures the name in
// the ANSI code page, as the A form's caller's buffer holds it.
UINT MakeTempFile(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, bool ansi, std::u16string* result) {
  if (!pathName || !result) return Fail(ERROR_INVALID_PARAMETER);
  const std::u16string folder = pathName;
  std::u16string prefix = prefixString ? prefixString : u"";
  if (prefix.size() > kPrefixUnits) prefix.resize(kPrefixUnits);
  const std::u16string sample = TempName(folder, prefix, 0);
  const size_t length = ansi ? AnsiFromUtf16(sample).size() : sample.size();
  if (length >= MAX_PATH) return Fail(ERROR_BUFFER_OVERFLOW);
  if (unique != 0) {
    *result = TempName(folder, prefix, unique);
    return unique;
  }
  if (!FolderExists(folder)) return Fail(ERROR_DIRECTORY);
  for (unsigned attempt = 0; attempt < kNumbers; ++attempt) {
    const unsigned number = NextNumber();
    if (number == 0) continue;
    *result = TempName(folder, prefix, number);
    const int created = CreateExclusive(*result);
    if (created > 0) return number;
    if (created < 0) return 0;
  }
  return Fail(ERROR_FILE_EXISTS);
}

}  // namespace
}  // namespace platform

UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName) {
  std::u16string name;
  if (!tempFileName) return platform::Fail(ERROR_INVALID_PARAMETER);
  const UINT number = platform::MakeTempFile(pathName, prefixString, unique, false, &name);
  if (number != 0) platform::CopyTextOut(name, tempFileName, MAX_PATH);
  return number;
}

UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName) {
  std::u16string name;
  if (!tempFileName) return platform::Fail(ERROR_INVALID_PARAMETER);
  const UINT number = platform::MakeTempFile(platform::WideFromAnsi(pathName).get(),
                                             platform::WideFromAnsi(prefixString).get(), unique, true, &name);
  if (number != 0) platform::CopyTextOut(name, tempFileName, MAX_PATH);
  return number;
}
