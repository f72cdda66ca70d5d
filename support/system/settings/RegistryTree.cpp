// Copying, moving, renaming and deleting registry values and key trees.
#include "support/system/settings/RegistryTree.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/registry/registry.h"
#include "support/base/ProductInfo.h"
#include "support/system/OwnedHandles.h"
#include "support/system/settings/CRegistryKey.h"

namespace {

using Text = std::basic_string<TCHAR>;

// The longest key name is 255 characters, up to two bytes each in the
// 8-bit build.
constexpr DWORD kKeyNameUnits = 512;

// The names of a path, stepping whole characters so that a trail byte is
// never taken for a backslash.
std::vector<Text> PathNames(LPCTSTR path) {
  std::vector<Text> names(1);
  for (LPCTSTR p = path; *p;) {
    LPCTSTR next = CharNext(p);
    if (*p == TEXT('\\') && next == p + 1) {
      names.emplace_back();
    } else {
      names.back().append(p, next);
    }
    p = next;
  }
  std::erase_if(names, [](const Text& name) { return name.empty(); });
  return names;
}

// Whether the two paths name the same key or one lies inside the other.
bool PathsOverlap(LPCTSTR a, LPCTSTR b) {
  const std::vector<Text> first = PathNames(a), second = PathNames(b);
  const size_t common = std::min(first.size(), second.size());
  for (size_t i = 0; i < common; ++i)
    if (lstrcmpi(first[i].c_str(), second[i].c_str()) != 0) return false;
  return true;
}

bool KeyOpens(HKEY root, LPCTSTR path) {
  CRegistryKey key;
  return key.Open(root, TEXT("%s"), path) != 0;
}

struct CopyResult {
  int copied = 0;
  bool complete = true;
};

void CopyTree(CRegistryKey& source, CRegistryKey& destination, bool recurse, int depth, CopyResult* result) {
  const BYTE* data = nullptr;
  DWORD type = REG_NONE, size = 0;
  DWORD seen = 0;
  for (LPCTSTR name = source.GetFirstValue(&data, &type, &size); name;
       name = source.GetNextValue(&data, &type, &size)) {
    ++seen;
    if (destination.SetTypedValue(name, type, data, size)) {
      ++result->copied;
    } else {
      result->complete = false;
    }
  }
  if (seen != source.GetValueCount()) result->complete = false;
  if (!recurse) return;
  if (depth >= kMaxKeyDepth) {
    result->complete = result->complete && source.GetSubKeyCount() == 0;
    return;
  }
  seen = 0;
  for (LPCTSTR name = source.GetFirstSubKey(); name; name = source.GetNextSubKey()) {
    ++seen;
    CRegistryKey from, to;
    if (from.Open(source.GetHandle(), TEXT("%s"), name) && to.Create(destination.GetHandle(), TEXT("%s"), name)) {
      CopyTree(from, to, true, depth + 1, result);
    } else {
      result->complete = false;
    }
  }
  if (seen != source.GetSubKeyCount()) result->complete = false;
}

bool DeleteTree(HKEY root, LPCTSTR subKey, int depth) {
  OwnedKey key;
  if (depth < kMaxKeyDepth && RegOpenKeyEx(root, subKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
    // Always the first subkey: each deletion moves the next one to index 0.
    std::vector<TCHAR> name(kKeyNameUnits);
    while (true) {
      DWORD length = kKeyNameUnits;
      if (RegEnumKeyEx(key.get(), 0, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      if (!DeleteTree(key.get(), name.data(), depth + 1)) break;
    }
    key.reset();  // closed before the key itself is deleted
  }
  return RegDeleteKey(root, subKey) == ERROR_SUCCESS;
}

// Reads `name` from `source` and writes it as `newName` to `destination`.
int CopyValueAs(CRegistryKey& source, LPCTSTR name, CRegistryKey& destination, LPCTSTR newName) {
  const BYTE* data = nullptr;
  DWORD type = REG_NONE, size = 0;
  if (!source.QueryValue(name, &data, &type, &size)) return 0;
  // A copy of the data, as a write to the same object refreshes its buffers
  // under the pointer.
  const std::vector<BYTE> bytes(data, data + size);
  return destination.SetTypedValue(newName, type, bytes.data(), size);
}

}  // namespace

int CopyRegistryValue(CRegistryKey& source, LPCTSTR name, CRegistryKey& destination) {
  return CopyValueAs(source, name, destination, name);
}

int MoveRegistryValue(CRegistryKey& source, LPCTSTR name, CRegistryKey& destination) {
  if (&source == &destination) return 0;
  return CopyRegistryValue(source, name, destination) && source.DeleteValue(name) ? 1 : 0;
}

int CopyRegistryTree(CRegistryKey& source, CRegistryKey& destination, bool recurse) {
  if (&source == &destination) return 0;
  CopyResult result;
  CopyTree(source, destination, recurse, 0, &result);
  return result.copied;
}

int RenameRegistryKey(HKEY parent, LPCTSTR oldPath, LPCTSTR newPath) {
  if (!oldPath || !newPath || PathsOverlap(oldPath, newPath)) return 0;
  CRegistryKey from;
  if (!from.Open(parent, TEXT("%s"), oldPath)) return 0;
  // A tree at the new path that cannot go would mix with the copy.
  if (!DeleteRegKeyTree(parent, newPath) && KeyOpens(parent, newPath)) return 0;
  CRegistryKey to;
  if (!to.Create(parent, TEXT("%s"), newPath)) return 0;
  CopyResult result;
  CopyTree(from, to, true, 0, &result);
  // Only a complete copy may take the old tree's place.
  if (result.copied == 0 || !result.complete) return 0;
  to.Close();
  return from.CloseEx(1);
}

int RenameRegistryValue(CRegistryKey& key, LPCTSTR oldName, LPCTSTR newName) {
  if (!oldName || !newName || lstrcmpi(oldName, newName) == 0) return 0;
  return CopyValueAs(key, oldName, key, newName) && key.DeleteValue(oldName) ? 1 : 0;
}

bool DeleteRegKeyTree(HKEY root, LPCTSTR subKey) {
  if (!subKey || !*subKey) return false;
  if (ProductInfo.Win9xLevel > 0) return RegDeleteKey(root, subKey) == ERROR_SUCCESS;
  return DeleteTree(root, subKey, 0);
}
