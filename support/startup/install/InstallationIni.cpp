// CVqInstallation: the import of the settings INI file.
#include "support/startup/install/CVqInstallation.h"

#include <vector>

#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/kernel/files.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "support/base/CMd5.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/NameMatching.h"
#include "support/base/text/TextUtilities.h"
#include "support/system/files/CMappedFile.h"
#include "support/system/settings/CPrivateIni.h"
#include "support/system/settings/CRegistryKey.h"
#include "support/system/settings/CRegistryTransaction.h"
#include "support/system/settings/SettingsStore.h"

namespace {

// An entry's key and data are at most this long.
constexpr int kEntrySize = 1024;
// A section is read in one buffer of this many characters.
constexpr DWORD kIniSectionSize = 65536;

bool IsRoot(LPCTSTR name, HKEY root) {
  return (lstrcmpi(name, TEXT("HKLM")) == 0 && root == HKEY_LOCAL_MACHINE) ||
         (lstrcmpi(name, TEXT("HKCU")) == 0 && root == HKEY_CURRENT_USER);
}

enum class WriteResult { kWritten, kSkipped, kRefused };

WriteResult Written(int result) { return result ? WriteResult::kWritten : WriteResult::kRefused; }

WriteResult WriteData(CRegistryKey& key, LPCTSTR name, LPCTSTR data) {
  const int length = lstrlen(data);
  if (data[0] == TEXT('"')) {
    // Both quotes must be there: a lone quote has no text between them.
    if (length < 2 || data[length - 1] != TEXT('"')) return WriteResult::kSkipped;
    TCHAR text[kEntrySize];
    lstrcpyn(text, data + 1, length - 1);
    return Written(key.SetString(name, text));
  }
  if (_tcschr(data, TEXT(','))) {
    std::vector<BYTE> bytes;
    for (LPCTSTR piece = data; piece && bytes.size() < kMaxIniListItems * 4u;) {
      const DWORD value = static_cast<DWORD>(_tcstol(piece, nullptr, 10));
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<BYTE>(value >> shift));
      piece = _tcschr(piece, TEXT(','));
      if (piece) ++piece;
    }
    return Written(key.SetBinary(name, bytes.data(), static_cast<DWORD>(bytes.size())));
  }
  return Written(key.SetDword(name, static_cast<DWORD>(_tcstoul(data, nullptr, 0))));
}

// The entry's key path for the import (`rest` is the path after ROOT\);
// false to skip the entry. `target` is the printer's comma name, empty for
// none.
bool ResolvePrinterPath(LPCTSTR rest, LPCTSTR target, LPTSTR out) {
  TCHAR tree[MAX_PATH];
  wsprintf(tree, TEXT("%s\\%s\\"), kProductKeyPath, kPrintersKey);
  const int treeLength = lstrlen(tree);
  const bool perPrinter = lstrlen(rest) > treeLength && StartsWith(tree, rest, FALSE);
  if (!perPrinter) {
    // Only an entry for no printer applies without one.
    if (target[0]) return false;
    lstrcpyn(out, rest, kEntrySize);
    return true;
  }
  TCHAR component[MAX_PATH];
  LPCTSTR after = _tcschr(rest + treeLength, TEXT('\\'));
  if (!after) return false;  // the printer component would be the value name
  const int componentLength = static_cast<int>(after - (rest + treeLength));
  if (componentLength >= MAX_PATH) return false;
  lstrcpyn(component, rest + treeLength, componentLength + 1);
  if (!target[0]) {
    // "Default" stays in the path as it stands; any other printer is not this import's.
    if (lstrcmpi(component, TEXT("Default")) != 0) return false;
    lstrcpyn(out, rest, kEntrySize);
    return true;
  }
  // Patterns are matched without case.
  TCHAR pattern[MAX_PATH], name[MAX_PATH];
  lstrcpy(pattern, component);
  lstrcpy(name, target);
  CharLower(pattern);
  CharLower(name);
  if (!WildcardMatch(pattern, name)) return false;
  if (treeLength + lstrlen(target) + lstrlen(after) >= kEntrySize) return false;
  wsprintf(out, TEXT("%s%s%s"), tree, target, after);
  return true;
}

// False only when the registry refused what the entry asked for; entries
// that the rules skip are no failure.
bool ImportEntry(HKEY root, HKEY target, LPCTSTR entry, LPCTSTR data, LPCTSTR printer) {
  LPCTSTR slash = _tcschr(entry, TEXT('\\'));
  if (!slash || slash - entry >= 8) return true;
  TCHAR rootName[8];
  lstrcpyn(rootName, entry, static_cast<int>(slash - entry) + 1);
  if (!IsRoot(rootName, root)) return true;
  TCHAR path[kEntrySize];
  if (!ResolvePrinterPath(slash + 1, printer, path)) return true;
  LPTSTR last = _tcsrchr(path, TEXT('\\'));
  if (!last) return true;
  *last = 0;
  CRegistryKey key;
  if (!key.Create(target, TEXT("%s"), path)) return false;
  return WriteData(key, last + 1, data) != WriteResult::kRefused;
}

// False when the registry refused a write (the import is then abandoned).
bool ImportSectionInto(CPrivateIni& ini, LPCTSTR section, HKEY root, HKEY target, LPCTSTR printer) {
  TCHAR commaName[MAX_PATH] = {};
  if (printer && printer[0] && BackslashesToCommas(commaName, MAX_PATH, printer) <= 0) return true;
  // The section's lines as they stand: a value read by its key would lose
  // its quotes.
  std::vector<TCHAR> lines(kIniSectionSize);
  const DWORD length = GetPrivateProfileSection(section, lines.data(), kIniSectionSize, ini.GetPath());
  int entries = 0;
  for (LPCTSTR line = lines.data(); *line && line < lines.data() + length && entries < kMaxIniEntries;
       line += lstrlen(line) + 1, ++entries) {
    LPCTSTR equals = _tcschr(line, TEXT('='));
    if (!equals || equals == line || !equals[1] || equals - line >= kEntrySize) continue;
    TCHAR entry[kEntrySize];
    lstrcpyn(entry, line, static_cast<int>(equals - line) + 1);
    if (!ImportEntry(root, target, entry, equals + 1, commaName)) return false;
  }
  return true;
}

// The INI path in lower case, and also with its backslashes as commas.
void HashNames(LPCTSTR path, LPTSTR lower, LPTSTR commas) {
  CopyStringBounded(lower, MAX_PATH, path);
  CharLower(lower);
  if (BackslashesToCommas(commas, MAX_PATH, lower) <= 0) commas[0] = 0;
}

}  // namespace

void CVqInstallation::ImportIniFile(LPCTSTR path, HKEY root, LPCTSTR printer) {
  TCHAR keyPath[MAX_PATH];
  if (printer && printer[0]) {
    if (!GetPrinterKeyPath(printer, keyPath)) return;
  } else {
    lstrcpy(keyPath, kProductKeyPath);
  }
  CRegistryTransaction transaction;
  const HKEY target = transaction.Root(root);
  CRegistryKey hashes;
  if (!target || !hashes.Create(target, TEXT("%s\\IniHash"), keyPath)) return;
  TCHAR lower[MAX_PATH], commas[MAX_PATH];
  HashNames(path, lower, commas);
  if (commas[0]) (void)hashes.DeleteValue(commas);
  (void)hashes.DeleteValue(lower);
  if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) {
    CMappedFile file;
    const void* view = file.Open(path, false);
    if (view && file.GetSize() <= kMaxIniHashSize) {
      BYTE digest[CMd5::kDigestSize];
      CMd5 md5(view, static_cast<int>(file.GetSize()), digest);
      (void)hashes.SetBinary(lower, digest, sizeof digest);
    }
    file.Close();
    hashes.Close();
    CPrivateIni ini(path);
    const bool imported = ImportSectionInto(ini, TEXT("Registry"), root, target, printer) &&
                          ImportSectionInto(ini, ProductInfo.Win9xLevel > 0 ? TEXT("Registry-9x") : TEXT("Registry-NT"),
                                            root, target, printer);
    if (!imported) return;  // the settings stay as they were, the old hash too
  }
  hashes.Close();
  (void)transaction.Commit();
}

void CVqInstallation::ImportIniSection(CPrivateIni& ini, LPCTSTR section, HKEY root, LPCTSTR printer) {
  CRegistryTransaction transaction;
  const HKEY target = transaction.Root(root);
  if (target && ImportSectionInto(ini, section, root, target, printer)) (void)transaction.Commit();
}
