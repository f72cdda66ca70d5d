// Hives: loading, unloading and saving key trees as files, and flushing.
#include "platform/registry/internal/registry_core.h"

#include <limits.h>
#include <stdlib.h>

#include "platform/base/error.h"
#include "platform/kernel/paths.h"
#include "platform/registry/internal/change_notifier.h"
#include "platform/registry/internal/hive_file.h"
#include "platform/registry/internal/key_table.h"
#include "platform/registry/internal/registry_names.h"

namespace platform::registry {
namespace {

// The host path of a Windows file name. The registry reports through its
// result, so the thread's last error is left as it was.
LONG HostFile(std::u16string_view file, std::string* host) {
  if (file.empty()) return ERROR_INVALID_PARAMETER;
  const DWORD saved = GetLastError();
  const bool mapped = HostPathFromWindows(file, host);
  const LONG error = mapped ? ERROR_SUCCESS : static_cast<LONG>(GetLastError());
  SetLastError(saved);
  return error;
}

// The stored root a hive may be loaded below, and the hive's single name.
LONG HiveParent(HKEY key, std::u16string_view subKey, StoredRoot* root) {
  if (key != HKEY_USERS && key != HKEY_LOCAL_MACHINE) return ERROR_INVALID_PARAMETER;
  if (subKey.empty() || subKey.size() > kMaxKeyNameLength || subKey.find(u'\\') != std::u16string_view::npos) {
    return ERROR_INVALID_PARAMETER;
  }
  *root = key == HKEY_USERS ? StoredRoot::Users : StoredRoot::LocalMachine;
  return ERROR_SUCCESS;
}

// Two names of one file must find each other in the table of loaded hives.
std::string CanonicalFile(const std::string& host) {
  char resolved[PATH_MAX];
  return realpath(host.c_str(), resolved) ? std::string(resolved) : host;
}

}  // namespace

LONG LoadHive(HKEY key, std::u16string_view subKey, std::u16string_view file) {
  StoredRoot root;
  LONG error = HiveParent(key, subKey, &root);
  std::string host;
  if (error == ERROR_SUCCESS) error = HostFile(file, &host);
  if (error != ERROR_SUCCESS) return error;
  RegistryStore& store = RegistryStore::Instance();
  const std::string canonical = CanonicalFile(host);
  bool loaded = false;
  error = store.IsHiveFileLoaded(canonical, &loaded);
  if (error != ERROR_SUCCESS) return error;
  if (loaded) return ERROR_SHARING_VIOLATION;
  KeyTree tree;
  error = HiveFile::Read(host, &tree);
  KeyId rootId = 0;
  if (error == ERROR_SUCCESS) error = store.RootKey(root, &rootId);
  if (error == ERROR_SUCCESS) error = store.MountHive(rootId, subKey, tree, canonical);
  if (error == ERROR_SUCCESS) ChangeNotifier::Instance().Changed();
  return error;
}

LONG UnloadHive(HKEY key, std::u16string_view subKey) {
  StoredRoot root;
  LONG error = HiveParent(key, subKey, &root);
  if (error != ERROR_SUCCESS) return error;
  RegistryStore& store = RegistryStore::Instance();
  KeyId rootId = 0, mount = 0;
  error = store.RootKey(root, &rootId);
  if (error == ERROR_SUCCESS) error = store.OpenPath(rootId, {std::u16string(subKey)}, &mount);
  if (error != ERROR_SUCCESS) return error;
  const std::u16string path =
      (root == StoredRoot::Users ? u"HKEY_USERS\\" : u"HKEY_LOCAL_MACHINE\\") + UpperName(subKey);
  // Windows refuses while any handle to a key of the hive is open; the
  // handles of other processes are not known here.
  if (KeyTable::Instance().AnyOpenWithin(path)) return ERROR_ACCESS_DENIED;
  error = store.UnmountHive(
      mount, [](const KeyTree& tree, const std::string& file) { return HiveFile::Write(file, tree, false); });
  if (error == ERROR_SUCCESS) ChangeNotifier::Instance().Changed();
  return error;
}

LONG SaveHive(HKEY key, std::u16string_view file) {
  LONG error;
  const auto opened = KeyTable::Instance().Lookup(key, &error);
  if (!opened) return error;
  std::string host;
  error = HostFile(file, &host);
  if (error != ERROR_SUCCESS) return error;
  KeyTree tree;
  error = RegistryStore::Instance().ReadTree(opened->id, &tree);
  return error == ERROR_SUCCESS ? HiveFile::Write(host, tree, true) : error;
}

LONG FlushKey(HKEY key) {
  LONG error;
  const auto opened = KeyTable::Instance().Lookup(key, &error);
  if (!opened) return error;
  RegistryStore& store = RegistryStore::Instance();
  error = store.Flush();
  if (error != ERROR_SUCCESS) return error;
  KeyId mount = 0;
  std::string file;
  error = store.HiveOf(opened->id, &mount, &file);
  if (error == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  KeyTree tree;
  if (error == ERROR_SUCCESS) error = store.ReadTree(mount, &tree);
  return error == ERROR_SUCCESS ? HiveFile::Write(file, tree, false) : error;
}

}  // namespace platform::registry
