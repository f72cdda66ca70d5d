// CPrinterSettingsKey: a user's settings of one printer of the product.
#pragma once

#include "support/system/settings/CRegistryKey.h"

// The per-printer key (GetPrinterKeyPath) under HKEY_CURRENT_USER or a
// given root. Mode 0 opens it for reading, 1 creates it,
// kOpenExistingForWrite opens it for writing only when it exists; any other
// mode, and a printer name too long for a key path, open nothing (check
// GetHandle).
class CPrinterSettingsKey : public CRegistryKey {
 public:
  static constexpr int kOpenExistingForWrite = 2;
  CPrinterSettingsKey(LPCTSTR printer, int mode);
  CPrinterSettingsKey(HKEY root, LPCTSTR printer, int mode);
  ~CPrinterSettingsKey() override;
};
