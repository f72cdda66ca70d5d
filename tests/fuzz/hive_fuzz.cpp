// libFuzzer target of hive files. The first byte chooses how the rest is
// taken: as the file itself (the database pages), or as rows of the hive's
// two tables written into a well-formed database (ids, parent links, names,
// classes, value types and data), which reaches the checks of the tree
// behind the database's own. A hive that is read must be written back and
// read again as the same tree.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <sqlite3.h>
#include <unistd.h>

#include "platform/base/error.h"
#include "platform/registry/internal/hive_file.h"
#include "tests/fuzz/fuzz_folder.h"

using platform::registry::HiveFile;
using platform::registry::KeyTree;
using platform::registry::StoredValue;

namespace {

constexpr size_t kMaxInput = 1u << 16;
// The rows one input may make; the reader's own limits are far above.
constexpr int kMaxRows = 256;

// The tables as hive files hold them; a row maker needs the file's layout,
// as any other writer of the format would.
const char kSchema[] = R"sql(
PRAGMA application_id = 1448168264;
PRAGMA user_version = 1;
CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name BLOB NOT NULL, class BLOB NOT NULL,
                  written INTEGER NOT NULL);
CREATE TABLE vals(key INTEGER NOT NULL, ord INTEGER NOT NULL, name BLOB NOT NULL, type INTEGER NOT NULL,
                  data BLOB NOT NULL);
)sql";

const std::string& Folder() {
  static const std::string folder = MakeFuzzFolder("hive");
  return folder;
}

// Takes bytes off the front of the input.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}
  bool Empty() const { return rest_.empty(); }
  uint8_t Byte() {
    if (rest_.empty()) return 0;
    const uint8_t b = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  // A length byte and that many bytes.
  std::string_view Bytes() {
    const size_t n = std::min<size_t>(Byte(), rest_.size());
    const std::string_view bytes = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return bytes;
  }
  int64_t Number() {
    // Small numbers mostly, so that ids and parents meet; now and then a
    // large or negative one.
    const uint8_t b = Byte();
    if (b < 0xF0) return b;
    int64_t n = 0;
    for (int i = 0; i < 8; ++i) n = (n << 8) | Byte();
    return n;
  }

 private:
  std::string_view rest_;
};

struct Database {
  sqlite3* db = nullptr;
  ~Database() { sqlite3_close_v2(db); }
};

void Bind(sqlite3_stmt* stmt, int column, std::string_view bytes) {
  sqlite3_bind_blob64(stmt, column, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

// Writes the rows the input describes: a byte with bit 0 clear makes a key
// (id, parent, name, class, time), with bit 0 set a value (key, order, name,
// type, data).
bool WriteRows(const std::string& path, Input& input) {
  unlink(path.c_str());
  Database d;
  if (sqlite3_open_v2(path.c_str(), &d.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      sqlite3_exec(d.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;", nullptr, nullptr, nullptr) !=
          SQLITE_OK ||
      sqlite3_exec(d.db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return false;
  }
  sqlite3_stmt* key = nullptr;
  sqlite3_stmt* value = nullptr;
  sqlite3_prepare_v2(d.db, "INSERT OR IGNORE INTO keys VALUES(?1, ?2, ?3, ?4, ?5)", -1, &key, nullptr);
  sqlite3_prepare_v2(d.db, "INSERT INTO vals VALUES(?1, ?2, ?3, ?4, ?5)", -1, &value, nullptr);
  for (int row = 0; row < kMaxRows && !input.Empty(); ++row) {
    sqlite3_stmt* stmt = (input.Byte() & 1) ? value : key;
    sqlite3_reset(stmt);
    sqlite3_bind_int64(stmt, 1, input.Number());
    sqlite3_bind_int64(stmt, 2, input.Number());
    Bind(stmt, 3, input.Bytes());
    if (stmt == key) {
      Bind(stmt, 4, input.Bytes());
      sqlite3_bind_int64(stmt, 5, input.Number());
    } else {
      sqlite3_bind_int64(stmt, 4, input.Number());
      Bind(stmt, 5, input.Bytes());
    }
    sqlite3_step(stmt);
  }
  sqlite3_finalize(key);
  sqlite3_finalize(value);
  return sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SameValues(const StoredValue& a, const StoredValue& b) {
  return a.name == b.name && a.type == b.type && a.data == b.data;
}

bool SameTree(const KeyTree& a, const KeyTree& b) {
  if (a.name != b.name || a.keyClass != b.keyClass || a.lastWrite != b.lastWrite ||
      a.values.size() != b.values.size() || a.subKeys.size() != b.subKeys.size()) {
    return false;
  }
  for (size_t i = 0; i < a.values.size(); ++i) {
    if (!SameValues(a.values[i], b.values[i])) return false;
  }
  for (size_t i = 0; i < a.subKeys.size(); ++i) {
    if (!SameTree(a.subKeys[i], b.subKeys[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const std::string path = Folder() + "/hive.dat";
  if (data[0] & 1) {
    Input rows(data + 1, size - 1);
    if (!WriteRows(path, rows)) return 0;
  } else {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::abort();
    std::fwrite(data + 1, 1, size - 1, out);
    std::fclose(out);
  }
  KeyTree tree;
  if (HiveFile::Read(path, &tree) != ERROR_SUCCESS) return 0;

  const std::string copy = Folder() + "/copy.dat";
  KeyTree again;
  if (HiveFile::Write(copy, tree, false) != ERROR_SUCCESS || HiveFile::Read(copy, &again) != ERROR_SUCCESS ||
      !SameTree(tree, again)) {
    std::abort();
  }
  return 0;
}
