// CPrinterSettingsKey: a user's settings of one printer of the product.
#include "support/system/settings/CPrinterSettingsKey.h"

#include "platform/registry/registry.h"
#include "support/system/settings/SettingsStore.h"

CPrinterSettingsKey::CPrinterSettingsKey(LPCTSTR printer, int mode)
    : CPrinterSettingsKey(HKEY_CURRENT_USER, printer, mode) {}

CPrinterSettingsKey::CPrinterSettingsKey(HKEY root, LPCTSTR printer, int mode) {
  TCHAR path[MAX_PATH];
  // A key that does not open stays closed; its reads give their defaults.
  if (!GetPrinterKeyPath(printer, path)) return;
  if (mode == kOpenExistingForWrite)
    (void)OpenForWrite(root, TEXT("%s"), path);
  else
    (void)OpenSettingsKey(*this, root, mode, path);
}

CPrinterSettingsKey::~CPrinterSettingsKey() = default;
