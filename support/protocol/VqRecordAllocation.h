// The allocation the dispatcher protocol's records share: zero-filled, with
// their two version words set, the failure reported as an internal error.
#pragma once

#include <cstdlib>

#include "platform/base/types.h"
#include "support/system/ErrorReporter.h"

template <class Record>
[[nodiscard]] Record* AllocateVqRecord(LPCTSTR failure) {
  auto* record = static_cast<Record*>(std::calloc(1, sizeof(Record)));
  if (!record) {
    ShowInternalError(failure);
    return nullptr;
  }
  record->Version = Record::kVersion;
  record->DriverVersion = Record::kDriverVersion;
  return record;
}
