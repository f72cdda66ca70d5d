// A key with its values and subkeys held in memory: what a hive file holds,
// and what is copied between a hive file and the registry database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace platform::registry {

// A value as stored: the name as written, the type, and the data bytes as
// the W functions pass them.
struct StoredValue {
  std::u16string name;
  DWORD type = 0;
  std::string data;
};

struct KeyTree {
  std::u16string name;
  std::u16string keyClass;
  // FILETIME units.
  uint64_t lastWrite = 0;
  // In enumeration order.
  std::vector<StoredValue> values;
  std::vector<KeyTree> subKeys;
};

}  // namespace platform::registry
