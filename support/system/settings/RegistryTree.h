// Copying, moving, renaming and deleting registry values and key trees.
//
// The functions work on open CRegistryKey objects (or a parent key handle)
// and report nothing to the user; they return 1 / true on success, 0 /
// false on failure. Trees are followed at most kMaxKeyDepth levels deep.
// One thread at a time per key object.
#pragma once

#include "platform/base/types.h"

class CRegistryKey;

// Reads the value from `source` and writes it to `destination` with the same
// name, type and data.
[[nodiscard]] int CopyRegistryValue(CRegistryKey& source, LPCTSTR name, CRegistryKey& destination);
// CopyRegistryValue, then deletes the value from `source`; 1 only when both
// succeed. Moving a value within one key object is refused (it would delete
// what was just written).
[[nodiscard]] int MoveRegistryValue(CRegistryKey& source, LPCTSTR name, CRegistryKey& destination);
// Copies every value of `source` to `destination`; with `recurse`, every
// subkey too (opened for reading, created under `destination` with the same
// name, copied the same way). Returns the number of values copied.
[[nodiscard]] int CopyRegistryTree(CRegistryKey& source, CRegistryKey& destination, bool recurse);
// Renames parent\oldPath to parent\newPath: deletes an existing parent\newPath
// with its subkeys, creates it, copies the old tree into it, then deletes the
// old tree and returns the result of that deletion. When the old key does not
// open, when an existing parent\newPath cannot be deleted whole (what could go
// of it is gone; nothing is copied into the rest), when the old tree holds no
// value at all (the new key then stays, empty, beside the old one) or when any
// value or subkey could not be copied, returns 0 and the old tree stays. Paths
// that name the same key (names compare without case) or one of which lies
// inside the other are refused (0, nothing changed): the old tree would be
// deleted before it was copied, or copied into itself.
[[nodiscard]] int RenameRegistryKey(HKEY parent, LPCTSTR oldPath, LPCTSTR newPath);
// Writes the value under the new name with the same type and data, then
// deletes the old name; 1 only when both succeed. Names that are the same
// without case are refused (0): the value would be deleted.
[[nodiscard]] int RenameRegistryValue(CRegistryKey& key, LPCTSTR oldName, LPCTSTR newName);
// Deletes root\subKey with everything below it. On Windows 9x
// (ProductInfo.Win9xLevel) one RegDeleteKey does it; on NT the subkeys go
// one by one, depth first, stopping at the first that cannot be deleted,
// and then the key itself. True when the key itself was deleted. A null or
// empty subKey is refused.
[[nodiscard]] bool DeleteRegKeyTree(HKEY root, LPCTSTR subKey);
