// Version resources through GetFileVersionInfo and VerQueryValue.
#include "support/system/VersionInfo.h"

#include <cstring>

#include "platform/base/format.h"
#include "platform/base/memory.h"
#include "platform/kernel/version_info.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/PathText.h"
#include "support/system/OwnedHandles.h"
#include "support/system/files/DriverPaths.h"

namespace {

// The caller's out pointers in one bundle, so that clearing and reading work on the same set. Each
// may be null and is tested before use.
struct Outs {
  LPTSTR productName, productVersion;
  WORD *major, *minor;
  LPTSTR companyName;
  DWORD* fileVersion;
  WORD* combined;
};

// Runs before anything can fail; the later steps write only what they find and rely on the rest
// being empty or 0 already.
void Clear(const Outs& outs) {
  for (LPTSTR text : {outs.productName, outs.productVersion, outs.companyName}) {
    if (text) text[0] = 0;
  }
  if (outs.major) *outs.major = 0;
  if (outs.minor) *outs.minor = 0;
  if (outs.fileVersion) *outs.fileVersion = 0;
  if (outs.combined) *outs.combined = 0;
}

// One text of the string table `table` ("\StringFileInfo\llllcccc\").
void CopyText(LPCVOID block, LPCTSTR table, LPCTSTR name, LPTSTR out) {
  if (!out) return;
  TCHAR query[64];
  // The table path takes 25 characters and the longest name, "ProductVersion", 14, so 39 and the
  // terminator fit the 64 units.
  wnsprintf(query, 64, TEXT("%s%s"), table, name);
  LPVOID value = nullptr;
  UINT length = 0;
  if (VerQueryValue(block, query, &value, &length) && length > 0)
    CopyStringBounded(out, kVersionTextSize, static_cast<LPCTSTR>(value));
}

void ReadFields(LPCVOID block, const Outs& outs) {
  LPVOID value = nullptr;
  UINT length = 0;
  // At least one whole translation is needed; further ones are ignored.
  if (!VerQueryValue(block, TEXT("\\VarFileInfo\\Translation"), &value, &length) || length < sizeof(DWORD)) return;
  DWORD translation = 0;
  std::memcpy(&translation, value, sizeof translation);
  TCHAR table[40];
  // The low word is the language and the high word the code page: 0x04B00409 gives
  // "\StringFileInfo\040904b0\".
  wnsprintf(table, 40, TEXT("\\StringFileInfo\\%04x%04x\\"), LOWORD(translation), HIWORD(translation));
  CopyText(block, table, TEXT("ProductName"), outs.productName);
  CopyText(block, table, TEXT("ProductVersion"), outs.productVersion);
  CopyText(block, table, TEXT("CompanyName"), outs.companyName);
  // A caller that wants only texts is done here.
  if (!outs.major && !outs.minor && !outs.fileVersion && !outs.combined) return;
  VS_FIXEDFILEINFO fixed;
  if (!VerQueryValue(block, TEXT("\\"), &value, &length) || length < sizeof fixed) return;
  std::memcpy(&fixed, value, sizeof fixed);
  // 0x0005000C is version 5.12: major 5, minor 12.
  const WORD major = HIWORD(fixed.dwProductVersionMS), minor = LOWORD(fixed.dwProductVersionMS);
  if (outs.major) *outs.major = major;
  if (outs.minor) *outs.minor = minor;
  if (outs.fileVersion) *outs.fileVersion = fixed.dwFileVersionMS;
  // Version 5.12 gives 5 * 256 + 12 = 1292. The mask keeps a large minor out of the major's byte:
  // 300 counts as 44.
  if (outs.combined) *outs.combined = static_cast<WORD>(major * 256 + (minor & 0xFF));
}

}  // namespace

void GetFileVersionFields(LPCTSTR path, LPTSTR productName, LPTSTR productVersion, WORD* major, WORD* minor,
                          LPTSTR companyName, DWORD* fileVersion, WORD* combined) {
  const Outs outs{productName, productVersion, major, minor, companyName, fileVersion, combined};
  Clear(outs);
  DWORD handle = 0;
  // A null path takes the same way out as a file without a version resource, with the outs already
  // cleared.
  const DWORD size = path ? GetFileVersionInfoSize(path, &handle) : 0;
  if (size == 0) return;
  // GHND memory is movable, so it has an address only while locked.
  const OwnedGlobal memory(GlobalAlloc(GHND, size));
  void* block = memory ? GlobalLock(memory.get()) : nullptr;
  // ReadFields copies all it finds into the outs, so no pointer into the block outlives the
  // unlock.
  if (block && GetFileVersionInfo(path, handle, size, block)) ReadFields(block, outs);
  if (block) GlobalUnlock(memory.get());
}

void GetModuleVersionInfo(HMODULE module, LPTSTR productName, LPTSTR productVersion, WORD* major, WORD* minor) {
  TCHAR path[MAX_PATH];
  if (GetModuleFilePath(module, path, MAX_PATH) <= 0) path[0] = 0;
  // When the module's path cannot be had, the call is still made with null, because it clears the
  // outs.
  GetFileVersionFields(path[0] ? path : nullptr, productName, productVersion, major, minor, nullptr, nullptr, nullptr);
}

DWORD GetDispatcherVersion() {
  TCHAR path[MAX_PATH];
  WORD major = 0, minor = 0;
  // Without a program name or a path both numbers keep their 0, and so does the result.
  if (ProductInfo.DispatcherProgram && GetDriverPath(ProductInfo.DispatcherProgram, path))
    GetFileVersionFields(path, nullptr, nullptr, &major, &minor, nullptr, nullptr, nullptr);
  // Widened before the shift, as a WORD would be promoted to a signed int. Version 5.2 gives
  // 0x00050002, so results compare in version order.
  return static_cast<DWORD>(major) << 16 | minor;
}
