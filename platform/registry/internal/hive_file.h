// Hive files: a key tree saved to a file of its own (RegSaveKey), loaded
// into the registry (RegLoadKey) and written back (RegUnLoadKey, RegFlushKey).
//
// The file is a small SQLite database marked with its own application id:
// one table of keys (the hive's root first, with parent 0) and one of
// values. A hive file is outside input: everything read is checked (sizes,
// names, parent links, duplicates, depth and counts within the limits below)
// and a file that breaks a rule is refused as a whole with
// ERROR_REGISTRY_CORRUPT.
#pragma once

#include <string>

#include "platform/base/types.h"
#include "platform/registry/internal/key_tree.h"

namespace platform::registry {

class HiveFile {
 public:
  // Limits on what a hive file may hold.
  static constexpr size_t kMaxKeys = 1000000;
  static constexpr size_t kMaxValues = 4000000;
  static constexpr size_t kMaxDataBytes = 256u << 20;
  static constexpr size_t kMaxClassLength = 32767;

  // Reads the hive at `hostPath` (the root's name is left empty).
  // ERROR_FILE_NOT_FOUND when there is no such file.
  [[nodiscard]] static LONG Read(const std::string& hostPath, KeyTree* tree);

  // Writes `tree` to `hostPath` through a temporary file beside it, so that
  // the path holds the old file or the complete new one. With `mustBeNew`,
  // ERROR_ALREADY_EXISTS when the path exists. ERROR_PATH_NOT_FOUND when
  // the folder does not exist.
  [[nodiscard]] static LONG Write(const std::string& hostPath, const KeyTree& tree, bool mustBeNew);
};

}  // namespace platform::registry
