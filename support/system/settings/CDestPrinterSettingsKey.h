// CDestPrinterSettingsKey: a user's settings of one destination printer of
// one printer of the product.
#pragma once

#include "platform/gdi/devmode.h"
#include "support/system/settings/CRegistryKey.h"

// The destination-printer key (GetDestPrinterKeyPath) under
// HKEY_CURRENT_USER or a given root. Mode 0 opens it for reading, 1 creates
// it; any other mode, an empty destination name and names too long for a
// key path open nothing (check GetHandle); the lookups then give their
// defaults.
//
// Values: "Devmode" (REG_BINARY, the DEVMODE last used for the destination,
// dmSize + dmDriverExtra bytes), "AddMargin" (REG_DWORD, an extra margin),
// "Tray1" and "Tray2" (REG_DWORD, paper-tray numbers of 16 bits).
class CDestPrinterSettingsKey : public CRegistryKey {
 public:
  CDestPrinterSettingsKey(LPCTSTR printer, LPCTSTR destination, int mode);
  CDestPrinterSettingsKey(HKEY root, LPCTSTR printer, LPCTSTR destination, int mode);
  ~CDestPrinterSettingsKey() override;

  // Creates the key on this object (closing what it held); 0 for an empty
  // destination name.
  [[nodiscard]] int CreateKey(HKEY root, LPCTSTR printer, LPCTSTR destination);

  // The stored DEVMODE, inside this object's data buffer (valid until its
  // next read or write); null when absent, not REG_BINARY, or when its bytes
  // do not hold the whole DEVMODE they announce (the fixed fields up to
  // dmFields, then dmSize + dmDriverExtra bytes in all).
  [[nodiscard]] const DEVMODE* GetDevmode();
  // Writes dmSize + dmDriverExtra bytes; null deletes the value.
  [[nodiscard]] int SetDevmode(const DEVMODE* devmode);
  // Both members hold "AddMargin" (default 0).
  SIZE GetAddMargin();
  int SetAddMargin(DWORD margin);
  // The low 16 bits of "Tray1" and "Tray2" (default 0 each).
  void GetTrays(WORD* tray1, WORD* tray2);
  // Writes both, zero-extended; 1 only when both writes succeed.
  int SetTrays(WORD tray1, WORD tray2);
};
