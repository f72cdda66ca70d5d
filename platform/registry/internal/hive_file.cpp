/*
 * Converts between a KeyTree in memory and a SQLite file with the two tables keys and vals.
 * Reading loads the rows into a flat vector of FileKey, links children to parents by position, and
 * then moves the nodes recursively into the caller's tree; a broken rule at any stage ends the
 * read with an error. Writing walks the tree depth first inside one transaction on a temporary
 * file, which is then renamed or linked to its final path. Row ids have meaning only within one
 * file.
 */
#include "platform/registry/internal/hive_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/base/error.h"
#include "platform/registry/internal/registry_names.h"

namespace platform::registry {
namespace {

constexpr int kApplicationId = 0x56514B48;  // "VQKH"
// Compared for equality on reading, so a file with another number is refused. The schema text
// repeats this number too, and the assertion below covers only the application id, so the two must
// be changed together.
constexpr int kFormatVersion = 1;

// Names, classes and data are BLOBs because they hold raw bytes, the text ones as UTF-16. The
// tables declare no foreign keys and no unique value names; ReadValues, Read and BuildTree check
// those rules themselves.
const char kHiveSchema[] = R"sql(
PRAGMA application_id = 1448168264;
PRAGMA user_version = 1;
CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name BLOB NOT NULL, class BLOB NOT NULL,
                  written INTEGER NOT NULL);
CREATE TABLE vals(key INTEGER NOT NULL, ord INTEGER NOT NULL, name BLOB NOT NULL, type INTEGER NOT NULL,
                  data BLOB NOT NULL);
)sql";
static_assert(kApplicationId == 1448168264, "the schema text repeats the id");

// Closes the database and finalises a statement when they go out of scope.
struct Database {
  // sqlite3_open_v2 can hand back a handle even when it fails, and sqlite3_close_v2 accepts null,
  // so the destructor suits the failure returns as well.
  sqlite3* db = nullptr;
  ~Database() { sqlite3_close_v2(db); }
};
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

// The view points into SQLite's memory for the current row, so its bytes must be copied before the
// next sqlite3_step. A zero-length blob comes back as a null pointer and gives an empty view.
std::string_view ColumnBytes(sqlite3_stmt* stmt, int column) {
  const void* p = sqlite3_column_blob(stmt, column);
  const int n = sqlite3_column_bytes(stmt, column);
  return p && n > 0 ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
}

// Returns -1 on failure, which equals neither expected constant, so a file that is no database
// fails the same comparison as one with a foreign id.
int PragmaInt(sqlite3* db, const char* sql) {
  Statement s;
  if (sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr) != SQLITE_OK || sqlite3_step(s.stmt) != SQLITE_ROW) return -1;
  return sqlite3_column_int(s.stmt, 0);
}

// A key of the file before the tree is built.
struct FileKey {
  // The parent's id as the file has it, 0 for the root; `children` below holds positions in the
  // vector of keys instead.
  int64_t parent;
  KeyTree node;
  std::vector<size_t> children;
  // Folded names seen so far, kept only to detect duplicates.
  std::set<std::string> valueNames;
  // Pairs of the stored ord and the value; BuildTree sorts by ord and then drops it.
  std::vector<std::pair<int64_t, StoredValue>> values;
};

// `maxLength` counts UTF-16 units while `bytes` counts bytes: 6 bytes are 3 units, and 7 bytes are
// refused. A backslash is refused only in key names, where it would read as a path separator.
bool ValidName(std::string_view bytes, size_t maxLength, bool allowBackslash) {
  if (bytes.size() % 2 != 0 || bytes.size() / 2 > maxLength) return false;
  if (allowBackslash) return true;
  const std::u16string name = Utf16FromBytes(bytes);
  return name.find(u'\\') == std::u16string::npos;
}

// Rows come in id order, so the subkeys of a key later appear in that order in the tree.
LONG ReadKeys(sqlite3* db, std::vector<FileKey>* keys, std::unordered_map<int64_t, size_t>* index) {
  Statement s;
  if (sqlite3_prepare_v2(db, "SELECT id, parent, name, class, written FROM keys ORDER BY id", -1, &s.stmt, nullptr) !=
      SQLITE_OK) {
    return ERROR_REGISTRY_CORRUPT;
  }
  int rc;
  while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    // Tested before the row is stored, so a file with too many keys is refused without loading the
    // rest.
    if (keys->size() >= HiveFile::kMaxKeys) return ERROR_REGISTRY_CORRUPT;
    const int64_t id = sqlite3_column_int64(s.stmt, 0);
    FileKey key;
    key.parent = sqlite3_column_int64(s.stmt, 1);
    const std::string_view name = ColumnBytes(s.stmt, 2), cls = ColumnBytes(s.stmt, 3);
    const bool root = key.parent == 0;
    // The root must have an empty name and any other key a non-empty one; the comparison of the
    // two flags refuses both mismatches.
    if (!ValidName(name, kMaxKeyNameLength, false) || (root != name.empty())) return ERROR_REGISTRY_CORRUPT;
    if (!ValidName(cls, HiveFile::kMaxClassLength, true)) return ERROR_REGISTRY_CORRUPT;
    key.node.name = Utf16FromBytes(name);
    key.node.keyClass = Utf16FromBytes(cls);
    key.node.lastWrite = static_cast<uint64_t>(sqlite3_column_int64(s.stmt, 4));
    // Recorded before the push, so the size is the position the key is about to take.
    index->emplace(id, keys->size());
    keys->push_back(std::move(key));
  }
  return rc == SQLITE_DONE ? ERROR_SUCCESS : ERROR_REGISTRY_CORRUPT;
}

// Needs the index that ReadKeys filled, since a value whose key is unknown makes the file corrupt.
// The query sets no order; the ord column restores it in BuildTree.
LONG ReadValues(sqlite3* db, std::vector<FileKey>* keys, const std::unordered_map<int64_t, size_t>& index) {
  Statement s;
  if (sqlite3_prepare_v2(db, "SELECT key, ord, name, type, data FROM vals", -1, &s.stmt, nullptr) != SQLITE_OK) {
    return ERROR_REGISTRY_CORRUPT;
  }
  size_t count = 0, bytes = 0;
  int rc;
  while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    const auto owner = index.find(sqlite3_column_int64(s.stmt, 0));
    if (owner == index.end() || ++count > HiveFile::kMaxValues) return ERROR_REGISTRY_CORRUPT;
    const std::string_view name = ColumnBytes(s.stmt, 2), data = ColumnBytes(s.stmt, 4);
    const int64_t type = sqlite3_column_int64(s.stmt, 3);
    if (!ValidName(name, kMaxValueNameLength, true) || type < 0 || type > 0xFFFFFFFF) return ERROR_REGISTRY_CORRUPT;
    // Subtracting from the limit cannot wrap, because `bytes` never exceeds it. With 268435000 of
    // the 268435456 bytes used, 456 remain and a value of 457 bytes is refused.
    if (HiveFile::kMaxDataBytes - bytes < data.size()) return ERROR_REGISTRY_CORRUPT;
    bytes += data.size();
    FileKey& key = (*keys)[owner->second];
    if (!key.valueNames.insert(FoldedName(Utf16FromBytes(name))).second) return ERROR_REGISTRY_CORRUPT;
    key.values.push_back({sqlite3_column_int64(s.stmt, 1),
                          StoredValue{Utf16FromBytes(name), static_cast<DWORD>(type), std::string(data)}});
  }
  return rc == SQLITE_DONE ? ERROR_SUCCESS : ERROR_REGISTRY_CORRUPT;
}

// Moves the flat keys into `tree`; each key is reached once from the root,
// so parent links that loop or lead nowhere leave keys unreached.
LONG BuildTree(std::vector<FileKey>& keys, size_t at, size_t depth, size_t* reached, KeyTree* tree) {
  // The root is at depth 0. The limit also bounds the recursion, and with it the stack a deeply
  // nested file can use.
  if (depth > kMaxKeyDepth) return ERROR_REGISTRY_CORRUPT;
  ++*reached;
  FileKey& key = keys[at];
  std::sort(key.values.begin(), key.values.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  *tree = std::move(key.node);
  for (auto& value : key.values) tree->values.push_back(std::move(value.second));
  std::set<std::string> names;
  for (size_t child : key.children) {
    // The child's name is read before the recursive call moves its node away. Siblings whose names
    // fold to the same text are refused.
    if (!names.insert(FoldedName(keys[child].node.name)).second) return ERROR_REGISTRY_CORRUPT;
    tree->subKeys.emplace_back();
    // The pointer to the new element stays valid during the call, because this vector grows again
    // only after the call returns.
    const LONG result = BuildTree(keys, child, depth + 1, reached, &tree->subKeys.back());
    if (result != ERROR_SUCCESS) return result;
  }
  return ERROR_SUCCESS;
}

// Writes a key, its values and then its subkeys, so a parent's row precedes its children's. Ids
// are given in that order: root 1, its first subkey 2, that one's subkey 3, the root's second
// subkey 4.
LONG WriteKey(sqlite3* db, const KeyTree& tree, int64_t parent, int64_t* nextId) {
  const int64_t id = (*nextId)++;
  {
    Statement s;
    if (sqlite3_prepare_v2(db, "INSERT INTO keys VALUES(?1, ?2, ?3, ?4, ?5)", -1, &s.stmt, nullptr) != SQLITE_OK) {
      return ERROR_CANTWRITE;
    }
    // The root's name is dropped, because ReadKeys refuses a root that has one.
    const std::string name = parent == 0 ? std::string() : BytesFromUtf16(tree.name);
    const std::string cls = BytesFromUtf16(tree.keyClass);
    sqlite3_bind_int64(s.stmt, 1, id);
    sqlite3_bind_int64(s.stmt, 2, parent);
    // SQLITE_STATIC makes SQLite use the string's own memory, so `name` and `cls` must live until
    // the step below. An empty string still has a non-null data pointer and is bound as an empty
    // blob, not as NULL, which the column forbids.
    sqlite3_bind_blob64(s.stmt, 3, name.data(), name.size(), SQLITE_STATIC);
    sqlite3_bind_blob64(s.stmt, 4, cls.data(), cls.size(), SQLITE_STATIC);
    sqlite3_bind_int64(s.stmt, 5, static_cast<int64_t>(tree.lastWrite));
    if (sqlite3_step(s.stmt) != SQLITE_DONE) return ERROR_CANTWRITE;
  }
  Statement s;
  if (sqlite3_prepare_v2(db, "INSERT INTO vals VALUES(?1, ?2, ?3, ?4, ?5)", -1, &s.stmt, nullptr) != SQLITE_OK) {
    return ERROR_CANTWRITE;
  }
  int64_t order = 0;
  for (const StoredValue& value : tree.values) {
    const std::string name = BytesFromUtf16(value.name);
    // A statement that has been stepped must be reset before it takes new bindings.
    sqlite3_reset(s.stmt);
    sqlite3_bind_int64(s.stmt, 1, id);
    sqlite3_bind_int64(s.stmt, 2, ++order);
    sqlite3_bind_blob64(s.stmt, 3, name.data(), name.size(), SQLITE_STATIC);
    sqlite3_bind_int64(s.stmt, 4, value.type);
    sqlite3_bind_blob64(s.stmt, 5, value.data.data(), value.data.size(), SQLITE_STATIC);
    if (sqlite3_step(s.stmt) != SQLITE_DONE) return ERROR_CANTWRITE;
  }
  for (const KeyTree& sub : tree.subKeys) {
    const LONG result = WriteKey(db, sub, id, nextId);
    if (result != ERROR_SUCCESS) return result;
  }
  return ERROR_SUCCESS;
}

LONG WriteDatabase(const std::string& path, const KeyTree& tree) {
  Database d;
  if (sqlite3_open_v2(path.c_str(), &d.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    return ERROR_CANTWRITE;
  }
  // The file is private until it is renamed into place: no journal needed,
  // but the commit must reach the disk before the rename.
  if (sqlite3_exec(d.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=FULL; BEGIN;", nullptr, nullptr, nullptr) !=
          SQLITE_OK ||
      sqlite3_exec(d.db, kHiveSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return ERROR_CANTWRITE;
  }
  int64_t nextId = 1;
  const LONG result = WriteKey(d.db, tree, 0, &nextId);
  // Leaves the transaction open; Write deletes the unfinished file.
  if (result != ERROR_SUCCESS) return result;
  return sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// "/a/b" gives "/a", "/b" gives "/", and "b" gives ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the new directory entry durable. Failures are ignored, as the file itself is already in
// place.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

LONG HiveFile::Read(const std::string& hostPath, KeyTree* tree) {
  struct stat info;
  if (stat(hostPath.c_str(), &info) != 0)
    return errno == ENOENT ? ERROR_FILE_NOT_FOUND : static_cast<LONG>(Win32ErrorFromErrno(errno));
  if (!S_ISREG(info.st_mode)) return ERROR_ACCESS_DENIED;
  Database d;
  if (sqlite3_open_v2(hostPath.c_str(), &d.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return ERROR_CANTOPEN;
  if (PragmaInt(d.db, "PRAGMA application_id") != kApplicationId ||
      PragmaInt(d.db, "PRAGMA user_version") != kFormatVersion) {
    return ERROR_REGISTRY_CORRUPT;
  }
  // One snapshot for both tables.
  if (sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return ERROR_CANTREAD;
  std::vector<FileKey> keys;
  std::unordered_map<int64_t, size_t> index;
  LONG result = ReadKeys(d.db, &keys, &index);
  if (result == ERROR_SUCCESS) result = ReadValues(d.db, &keys, index);
  if (result != ERROR_SUCCESS) return result;
  // The size stands for "no root found yet", since no position can equal it.
  size_t root = keys.size();
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].parent == 0) {
      if (root != keys.size()) return ERROR_REGISTRY_CORRUPT;
      root = i;
      continue;
    }
    const auto parent = index.find(keys[i].parent);
    if (parent == index.end()) return ERROR_REGISTRY_CORRUPT;
    keys[parent->second].children.push_back(i);
  }
  if (root == keys.size()) return ERROR_REGISTRY_CORRUPT;
  size_t reached = 0;
  *tree = KeyTree();
  result = BuildTree(keys, root, 0, &reached, tree);
  // Two keys that name each other as parent pass the link check above but are never reached from
  // the root; the count reveals them. After such a failure `tree` is already partly filled, so
  // callers may use it only on success.
  if (result == ERROR_SUCCESS && reached != keys.size()) result = ERROR_REGISTRY_CORRUPT;
  return result;
}

LONG HiveFile::Write(const std::string& hostPath, const KeyTree& tree, bool mustBeNew) {
  struct stat info;
  if (stat(FolderOf(hostPath).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return ERROR_PATH_NOT_FOUND;
  // lstat does not follow links, so a symbolic link that points nowhere also counts as existing.
  // This test avoids needless work; link() below decides if the name appears meanwhile.
  if (mustBeNew && lstat(hostPath.c_str(), &info) == 0) return ERROR_ALREADY_EXISTS;
  const std::string temp = hostPath + ".tmp-" + std::to_string(getpid());
  // Removes a leftover from an earlier process with the same id, in which creating the tables
  // would fail.
  unlink(temp.c_str());
  LONG result = WriteDatabase(temp, tree);
  if (result == ERROR_SUCCESS) {
    // link() refuses an existing name where rename() would replace it.
    const int rc = mustBeNew ? link(temp.c_str(), hostPath.c_str()) : rename(temp.c_str(), hostPath.c_str());
    if (rc != 0) result = errno == EEXIST ? ERROR_ALREADY_EXISTS : static_cast<LONG>(Win32ErrorFromErrno(errno));
  }
  // After link() this drops the second name of the finished file, after a failure the unfinished
  // file; after rename() there is nothing left to remove.
  unlink(temp.c_str());
  if (result == ERROR_SUCCESS) SyncFolder(FolderOf(hostPath));
  return result;
}

}  // namespace platform::registry
