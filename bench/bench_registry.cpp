// The registry against SQLite used directly: 100,000 value reads and 10,000
// value writes through RegQueryValueEx and RegSetValueEx, and the same reads
// and writes as prepared statements on a table of the same shape in a
// database with the same settings (WAL, synchronous NORMAL, one transaction
// per write), in the same run. Both read back what they wrote. The goal is
// at most twice the direct time.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchMachine.h"
#include "bench/BenchSummary.h"
#include "platform/registry/registry.h"

namespace {

// This must be a multiple of kNames, because the read-back checks expect each name to be read
// exactly kReads / kNames = 1,000 times.
constexpr int kReads = 100000;
constexpr int kWrites = 10000;
// Reads and writes pick a name with i % kNames, so the table stays at 100 rows and each name is
// written 100 times a run.
constexpr int kNames = 100;
constexpr double kGoal = 2.0;
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The digits are ASCII, so widening each char gives the right UTF-16 unit: NameOf(42) is
// u"Value42".
std::u16string NameOf(int i) {
  std::u16string name = u"Value";
  for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
  return name;
}

struct Times {
  double reads = 0, writes = 0;
};

bool Check(bool ok, const char* what) {
  if (!ok) std::fprintf(stderr, "bench_registry: %s failed\n", what);
  return ok;
}

// One run of the registry side. Value i is first set to i, untimed, because the timed writes of an
// earlier run leave 9900 to 9999 behind and the sum of the reads relies on 0 to 99.
bool RunRegistry(const std::vector<std::u16string>& names, Times* times) {
  HKEY key = nullptr;
  if (!Check(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Bench", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr) == ERROR_SUCCESS,
             "RegCreateKeyEx")) {
    return false;
  }
  for (int i = 0; i < kNames; ++i) {
    const DWORD value = static_cast<DWORD>(i);
    if (RegSetValueExW(key, names[i].c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) !=
        ERROR_SUCCESS) {
      return Check(false, "RegSetValueEx");
    }
  }
  DWORD sum = 0;
  Clock::time_point start = Clock::now();
  for (int i = 0; i < kReads; ++i) {
    // The call writes the length back through size, so it is set to 4 again for each read.
    DWORD value = 0, size = 4;
    if (RegQueryValueExW(key, names[i % kNames].c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS) {
      return Check(false, "RegQueryValueEx");
    }
    sum += value;
  }
  times->reads = Seconds(start);
  start = Clock::now();
  for (int i = 0; i < kWrites; ++i) {
    const DWORD value = static_cast<DWORD>(i);
    if (RegSetValueExW(key, names[i % kNames].c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) !=
        ERROR_SUCCESS) {
      return Check(false, "RegSetValueEx");
    }
  }
  times->writes = Seconds(start);
  RegCloseKey(key);
  // Each of the 100 values is read 1,000 times and 0 + 1 + ... + 99 is 4,950, so the sum must be
  // 4,950,000, which fits a DWORD. It covers the seeded values; the timed writes are checked by
  // their return codes.
  return Check(sum == static_cast<DWORD>(kReads / kNames) * (kNames * (kNames - 1) / 2), "read back");
}

// The same steps as RunRegistry on a database file that stays between rounds. Opening, preparing
// and seeding come before the clock starts.
bool RunDirect(const std::string& path, const std::vector<std::u16string>& names, Times* times) {
  sqlite3* db = nullptr;
  if (!Check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite3_open")) return false;
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               "CREATE TABLE vals(key INTEGER, name BLOB, type INTEGER, data BLOB, PRIMARY KEY(key, name)) "
               "WITHOUT ROWID;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt *put = nullptr, *get = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO vals VALUES(1, ?1, 4, ?2)", -1, &put, nullptr);
  sqlite3_prepare_v2(db, "SELECT data FROM vals WHERE key = 1 AND name = ?1", -1, &get, nullptr);
  // Without a BEGIN, each step commits a transaction of its own. SQLITE_STATIC means SQLite keeps
  // only the pointers, so name and value must live until the step is done; the next call binds
  // both again before it steps.
  const auto write = [&](const std::u16string& name, DWORD value) {
    sqlite3_bind_blob(put, 1, name.data(), static_cast<int>(name.size() * 2), SQLITE_STATIC);
    sqlite3_bind_blob(put, 2, &value, 4, SQLITE_STATIC);
    const bool ok = sqlite3_step(put) == SQLITE_DONE;
    sqlite3_reset(put);
    return ok;
  };
  for (int i = 0; i < kNames; ++i) write(names[i], static_cast<DWORD>(i));
  DWORD sum = 0;
  Clock::time_point start = Clock::now();
  for (int i = 0; i < kReads; ++i) {
    const std::u16string& name = names[i % kNames];
    sqlite3_bind_blob(get, 1, name.data(), static_cast<int>(name.size() * 2), SQLITE_STATIC);
    // The length is checked first, as the copy below takes four bytes.
    if (sqlite3_step(get) != SQLITE_ROW || sqlite3_column_bytes(get, 0) != 4) return Check(false, "direct read");
    DWORD value;
    // The blob's memory belongs to the statement and is valid only until the reset, so the value
    // is copied out before it.
    std::memcpy(&value, sqlite3_column_blob(get, 0), 4);
    sum += value;
    sqlite3_reset(get);
  }
  times->reads = Seconds(start);
  start = Clock::now();
  for (int i = 0; i < kWrites; ++i) {
    if (!write(names[i % kNames], static_cast<DWORD>(i))) return Check(false, "direct write");
  }
  times->writes = Seconds(start);
  // Both statements must be finalized first, since sqlite3_close refuses a connection that still
  // has some. Closing lies outside the timed part.
  sqlite3_finalize(put);
  sqlite3_finalize(get);
  sqlite3_close(db);
  return Check(sum == static_cast<DWORD>(kReads / kNames) * (kNames * (kNames - 1) / 2), "direct read back");
}

}  // namespace

int main() {
  bench::BenchMachine machine("registry");
  if (!machine.Ok()) return 1;
  std::vector<std::u16string> names;
  for (int i = 0; i < kNames; ++i) names.push_back(NameOf(i));
  const std::string database = machine.Root() + "/direct.db";

  // A first run of each side is not timed; then rounds alternate which side
  // goes first, each gives its ratio, and the median is the figure.
  Times registry, direct;
  if (!RunRegistry(names, &registry) || !RunDirect(database, names, &direct)) return 1;
  std::vector<double> reads, writes, totals;
  for (int round = 0; round < kRounds; ++round) {
    const bool ok = round % 2 ? RunDirect(database, names, &direct) && RunRegistry(names, &registry)
                              : RunRegistry(names, &registry) && RunDirect(database, names, &direct);
    if (!ok) return 1;
    reads.push_back(registry.reads / direct.reads);
    writes.push_back(registry.writes / direct.writes);
    // The goal is judged on the summed times, so the slower kind of access weighs more: 100 + 300
    // ms against 50 + 250 ms gives 1.33, not the mean of 2.0 and 1.2.
    totals.push_back((registry.reads + registry.writes) / (direct.reads + direct.writes));
    std::printf("round %d: registry %.1f ms + %.1f ms, direct %.1f ms + %.1f ms (%.2fx)\n", round + 1,
                registry.reads * 1e3, registry.writes * 1e3, direct.reads * 1e3, direct.writes * 1e3, totals.back());
  }
  const double ratio = bench::Median(totals);
  std::printf("medians of %d rounds: %d RegQueryValueEx %.2fx, %d RegSetValueEx %.2fx, all %.2fx\n", kRounds, kReads,
              bench::Median(reads), kWrites, bench::Median(writes), ratio);
  return bench::Summary("bench_registry",
                        bench::Times(ratio) + " the time of SQLite used directly (100,000 reads, 10,000 writes)",
                        "at most " + bench::Times(kGoal), ratio <= kGoal);
}
