// The printer-driver folders.
#include "support/system/files/DriverPaths.h"

#include "platform/base/codepage.h"
#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/spooler/winspool.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/PathText.h"
#include "support/system/SystemLocations.h"

namespace {

// The spooler's driver folder of `environment` (null: this platform's).
bool GetDriverDirectory(LPCTSTR environment, LPTSTR out) {
  DWORD needed = 0;
  out[0] = 0;
  // The spooler takes the buffer size in bytes, hence the multiplication; `out` must hold MAX_PATH
  // characters.
  if (GetPrinterDriverDirectory(nullptr, const_cast<LPTSTR>(environment), 1, reinterpret_cast<LPBYTE>(out),
                                MAX_PATH * sizeof(TCHAR), &needed))
    return true;
  out[0] = 0;
  return false;
}

// folder + '\' + sub, not cut.
bool AppendFolder(LPTSTR folder, LPCTSTR sub) {
  // Joining into a local buffer leaves `folder` unchanged when the result does not fit.
  TCHAR joined[MAX_PATH];
  if (!*JoinPath(folder, sub, joined)) return false;
  lstrcpy(folder, joined);
  return true;
}

// `folder` joined with `file` (null: the folder alone) into `out`.
int Finish(bool ok, LPCTSTR folder, LPCTSTR file, LPTSTR out) {
  // The public functions share this ending: a failure gives an empty `out` and 0, otherwise the
  // result is the length of the path in characters.
  if (!ok) {
    out[0] = 0;
    return 0;
  }
  if (file) {
    JoinPath(folder, file, out);
  } else if (out != folder) {
    lstrcpy(out, folder);
  }
  return lstrlen(out);
}

}  // namespace

// The spooler's folder gets a version subfolder by NtLevel: "2" at level 1, the version text above
// that if it is not empty, and none at level 0.
int GetDriverPath(LPCTSTR file, LPTSTR out) {
  TCHAR folder[MAX_PATH];
  bool ok = GetDriverDirectory(ProductInfo.Environment, folder);
  if (ok && ProductInfo.NtLevel == 1) {
    ok = AppendFolder(folder, TEXT("2"));
  } else if (ok && ProductInfo.NtLevel > 1) {
    LPCTSTR version = GetDriverVersionFolderText();
    if (*version) ok = AppendFolder(folder, version);
  }
  return Finish(ok, folder, file, out);
}

// Builds the share path as text without asking the server, so a result does not show that the
// folder exists. `server` comes without leading backslashes: at NtLevel 1, PRN1 and a.dll give
// \\PRN1\print$\w32x86\2\a.dll.
int GetServerDriverPath(LPCTSTR server, LPCTSTR file, LPTSTR out) {
  TCHAR folder[MAX_PATH];
  int length;
  if (ProductInfo.Win9xLevel > 0) {
    length = wnsprintf(folder, MAX_PATH, TEXT("\\\\%s\\print$\\win40\\0"), server);
  } else if (ProductInfo.NtLevel == 1) {
    length = wnsprintf(folder, MAX_PATH, TEXT("\\\\%s\\print$\\w32x86\\2"), server);
  } else {
    length = wnsprintf(folder, MAX_PATH, TEXT("\\\\%s\\print$\\w32x86\\%s"), server, GetDriverVersionFolderText());
  }
  return Finish(length > 0, folder, file, out);
}

// Names the Windows 4.0 environment explicitly instead of using ProductInfo. The subfolder "0" is
// also the one GetServerDriverPath uses under win40.
int GetWin9xDriverPath(LPCTSTR file, LPTSTR out) {
  TCHAR folder[MAX_PATH];
  const bool ok = GetDriverDirectory(TEXT("Windows 4.0"), folder) && AppendFolder(folder, TEXT("0"));
  return Finish(ok, folder, file, out);
}

// Unlike GetDriverPath, adds no version subfolder, so `file` is placed directly in the
// environment's folder.
int GetEnvironmentDriverPath(LPCTSTR file, LPTSTR out) {
  TCHAR folder[MAX_PATH];
  return Finish(GetDriverDirectory(ProductInfo.Environment, folder), folder, file, out);
}
