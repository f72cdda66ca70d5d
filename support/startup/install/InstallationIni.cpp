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
constexpr int kEntrySize = kMaxIniEntrySize;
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
    // The export file doubles them (""text""): the text is inside both.
    const int quotes = length >= 4 && data[1] == TEXT('"') && data[length - 2] == TEXT('"') ? 2 : 1;
    const int textLength = length - 2 * quotes;
    // Longer text would not fit; cut, it would be another value.
    if (textLength >= kEntrySize) return WriteResult::kSkipped;
    TCHAR text[kEntrySize];
    lstrcpyn(text, data + quotes, textLength + 1);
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

// --- The check of a file from outside -----------------------------------------

// A number the import reads whole into 32 bits: decimal (negative too),
// 0x hexadecimal or 0 octal; `decimalOnly` for a piece of a list.
bool IsWholeNumber(LPCTSTR text, int length, bool decimalOnly) {
  int n = 0;
  const bool negative = length > 0 && text[0] == TEXT('-');
  if (negative) ++n;
  int base = 10;
  if (!decimalOnly && !negative && length - n > 2 && text[n] == TEXT('0') &&
      (text[n + 1] == TEXT('x') || text[n + 1] == TEXT('X'))) {
    base = 16;
    n += 2;
  } else if (!decimalOnly && !negative && length - n > 1 && text[n] == TEXT('0')) {
    base = 8;
  }
  if (n >= length) return false;
  unsigned long long value = 0;
  for (; n < length; ++n) {
    const TCHAR c = text[n];
    int digit = 0;
    if (c >= TEXT('0') && c <= TEXT('9')) {
      digit = c - TEXT('0');
    } else if (base == 16 && c >= TEXT('a') && c <= TEXT('f')) {
      digit = c - TEXT('a') + 10;
    } else if (base == 16 && c >= TEXT('A') && c <= TEXT('F')) {
      digit = c - TEXT('A') + 10;
    } else {
      return false;
    }
    if (digit >= base) return false;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (value > 0xFFFFFFFFull) return false;
  }
  return negative ? value <= 0x80000000ull : true;
}

// What is wrong with the data of an entry; null when the import reads it
// whole.
LPCTSTR DataProblem(LPCTSTR data) {
  const int length = lstrlen(data);
  if (length == 0) return TEXT("no value");
  if (length >= kEntrySize) return TEXT("a value too long");
  if (data[0] == TEXT('"')) {
    if (length < 2 || data[length - 1] != TEXT('"')) return TEXT("a text without its closing quote");
    return nullptr;
  }
  if (_tcschr(data, TEXT(','))) {
    int items = 0;
    for (LPCTSTR piece = data;; ++items) {
      LPCTSTR comma = _tcschr(piece, TEXT(','));
      const int pieceLength = comma ? static_cast<int>(comma - piece) : lstrlen(piece);
      if (!IsWholeNumber(piece, pieceLength, true)) return TEXT("a list with something other than numbers");
      if (!comma) break;
      piece = comma + 1;
    }
    return items < kMaxIniListItems ? nullptr : TEXT("a list too long");
  }
  return IsWholeNumber(data, length, false) ? nullptr : TEXT("not a number of 32 bits");
}

// What is wrong with an entry's key; null when it names a value of the
// product's key tree by plain key names.
LPCTSTR KeyProblem(LPCTSTR entry) {
  if (lstrlen(entry) >= kEntrySize) return TEXT("a name too long");
  for (LPCTSTR c = entry; *c; ++c)
    if (*c < 0x20 || *c == 0x7F) return TEXT("a name with a control character");
  if (_tcsnicmp(entry, TEXT("HKLM\\"), 5) != 0 && _tcsnicmp(entry, TEXT("HKCU\\"), 5) != 0)
    return TEXT("neither HKLM nor HKCU");
  LPCTSTR rest = entry + 5;
  const int productLength = lstrlen(kProductKeyPath);
  if (_tcsnicmp(rest, kProductKeyPath, static_cast<size_t>(productLength)) != 0 || rest[productLength] != TEXT('\\'))
    return TEXT("outside the product's settings");
  // Every part a plain name: none empty, none "." or "..".
  for (LPCTSTR part = rest + productLength + 1;;) {
    LPCTSTR slash = _tcschr(part, TEXT('\\'));
    const int partLength = slash ? static_cast<int>(slash - part) : lstrlen(part);
    if (partLength == 0) return TEXT("an empty key or value name");
    if ((partLength == 1 && part[0] == TEXT('.')) || (partLength == 2 && part[0] == TEXT('.') && part[1] == TEXT('.')))
      return TEXT("a path-like name");
    if (!slash) return nullptr;
    part = slash + 1;
  }
}

// The first problem of a registry section; false with *why filled. The
// number of entries is added to *entries.
bool CheckSection(LPCTSTR path, LPCTSTR section, int* entries, CString* why) {
  std::vector<TCHAR> lines(kIniSectionSize);
  const DWORD length = GetPrivateProfileSection(section, lines.data(), kIniSectionSize, path);
  if (length >= kIniSectionSize - 2) {
    why->Format(TEXT("The section %s is too long."), section);
    return false;
  }
  int number = 0;
  for (LPCTSTR line = lines.data(); *line && line < lines.data() + length; line += lstrlen(line) + 1) {
    ++number;
    if (number > kMaxIniEntries) {
      why->Format(TEXT("The section %s has more than %d entries."), section, kMaxIniEntries);
      return false;
    }
    LPCTSTR equals = _tcschr(line, TEXT('='));
    LPCTSTR problem = nullptr;
    TCHAR entry[kEntrySize] = {};
    if (!equals || equals == line) {
      problem = TEXT("no entry");
    } else if (equals - line >= kEntrySize) {
      problem = TEXT("a name too long");
    } else {
      lstrcpyn(entry, line, static_cast<int>(equals - line) + 1);
      problem = KeyProblem(entry);
      if (!problem) problem = DataProblem(equals + 1);
    }
    if (problem) {
      why->Format(TEXT("Line %d of section %s: %s."), number, section, problem);
      return false;
    }
  }
  *entries += number;
  return true;
}

}  // namespace

int CVqInstallation::ImportCheckedIniFile(LPCTSTR path, HKEY root, LPCTSTR printer, CString* why) {
  CString reason;
  int entries = 0;
  LPCTSTR family = ProductInfo.Win9xLevel > 0 ? TEXT("Registry-9x") : TEXT("Registry-NT");
  if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) {
    reason.Format(TEXT("The file %s does not exist."), path);
  } else if (CheckSection(path, TEXT("Registry"), &entries, &reason) && CheckSection(path, family, &entries, &reason) &&
             entries == 0) {
    reason.Format(TEXT("The file has no entries in the sections Registry and %s."), family);
  }
  if (!reason.IsEmpty()) {
    if (why) *why = reason;
    return 0;
  }
  if (!ImportIniFile(path, root, printer)) {
    if (why) *why = TEXT("The registry refused an entry; nothing was imported.");
    return 0;
  }
  return 1;
}

namespace {

// The INI path in lower case, and also with its backslashes as commas.
void HashNames(LPCTSTR path, LPTSTR lower, LPTSTR commas) {
  CopyStringBounded(lower, MAX_PATH, path);
  CharLower(lower);
  if (BackslashesToCommas(commas, MAX_PATH, lower) <= 0) commas[0] = 0;
}

}  // namespace

int CVqInstallation::ImportIniFile(LPCTSTR path, HKEY root, LPCTSTR printer) {
  TCHAR keyPath[MAX_PATH];
  if (printer && printer[0]) {
    if (!GetPrinterKeyPath(printer, keyPath)) return 0;
  } else {
    lstrcpy(keyPath, kProductKeyPath);
  }
  CRegistryTransaction transaction;
  const HKEY target = transaction.Root(root);
  CRegistryKey hashes;
  if (!target || !hashes.Create(target, TEXT("%s\\IniHash"), keyPath)) return 0;
  TCHAR lower[MAX_PATH], commas[MAX_PATH];
  HashNames(path, lower, commas);
  if (commas[0]) (void)hashes.DeleteValue(commas);
  (void)hashes.DeleteValue(lower);
  const bool present = GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
  if (present) {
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
    if (!imported) return 0;  // the settings stay as they were, the old hash too
  }
  hashes.Close();
  return transaction.Commit() && present ? 1 : 0;
}

void CVqInstallation::ImportIniSection(CPrivateIni& ini, LPCTSTR section, HKEY root, LPCTSTR printer) {
  CRegistryTransaction transaction;
  const HKEY target = transaction.Root(root);
  if (target && ImportSectionInto(ini, section, root, target, printer)) (void)transaction.Commit();
}
