// CDestPrinterSettingsKey: a user's settings of one destination printer.
#include "support/system/settings/CDestPrinterSettingsKey.h"

#include <cstddef>

#include "platform/registry/registry.h"
#include "support/system/settings/SettingsStore.h"

namespace {

// A DEVMODE must hold at least the fields that give its sizes.
constexpr DWORD kDevmodeHeader = offsetof(DEVMODE, dmFields) + sizeof(DWORD);

int OpenDestination(CRegistryKey& key, HKEY root, LPCTSTR printer, LPCTSTR destination, int mode) {
  TCHAR path[MAX_PATH];
  // `path` is used only after GetDestPrinterKeyPath has succeeded; on any refusal here `key` is
  // left untouched.
  if (!destination || !*destination || !GetDestPrinterKeyPath(printer, destination, path)) return 0;
  return OpenSettingsKey(key, root, mode, path);
}

}  // namespace

CDestPrinterSettingsKey::CDestPrinterSettingsKey(LPCTSTR printer, LPCTSTR destination, int mode)
    : CDestPrinterSettingsKey(HKEY_CURRENT_USER, printer, destination, mode) {}

CDestPrinterSettingsKey::CDestPrinterSettingsKey(HKEY root, LPCTSTR printer, LPCTSTR destination, int mode) {
  // A constructor cannot return the result, so a failed open shows only in GetHandle.
  OpenDestination(*this, root, printer, destination, mode);
}

CDestPrinterSettingsKey::~CDestPrinterSettingsKey() = default;

int CDestPrinterSettingsKey::CreateKey(HKEY root, LPCTSTR printer, LPCTSTR destination) {
  // Closing first means that a failed call leaves the object without a key, not still attached to
  // the previous one.
  Close();
  return OpenDestination(*this, root, printer, destination, 1);
}

const DEVMODE* CDestPrinterSettingsKey::GetDevmode() {
  const BYTE* data = nullptr;
  DWORD size = 0;
  // Until this many bytes are known to exist, dmSize and dmDriverExtra may not be read from the
  // buffer.
  if (!GetBinary(TEXT("Devmode"), &data, &size) || size < kDevmodeHeader) return nullptr;
  const auto* devmode = reinterpret_cast<const DEVMODE*>(data);
  // The sum is formed in 32 bits, as two WORDs can add up to 131070. A dmSize of 156 with 620
  // extra bytes needs a value of at least 776 bytes; a longer one is accepted.
  if (devmode->dmSize < kDevmodeHeader || static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra > size)
    return nullptr;
  return devmode;
}

int CDestPrinterSettingsKey::SetDevmode(const DEVMODE* devmode) {
  if (!devmode) return DeleteValue(TEXT("Devmode"));
  // The length comes from the structure itself, so the caller must pass one block in which the
  // dmDriverExtra bytes directly follow the dmSize bytes.
  return SetBinary(TEXT("Devmode"), devmode, static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra);
}

SIZE CDestPrinterSettingsKey::GetAddMargin() {
  // The DWORD is read back as signed: a stored 0xFFFFFFFF gives -1 in both members.
  const LONG margin = static_cast<LONG>(GetDword(TEXT("AddMargin"), 0));
  return SIZE{margin, margin};
}

int CDestPrinterSettingsKey::SetAddMargin(DWORD margin) { return SetDword(TEXT("AddMargin"), margin); }

void CDestPrinterSettingsKey::GetTrays(WORD* tray1, WORD* tray2) {
  if (tray1) *tray1 = LOWORD(GetDword(TEXT("Tray1"), 0));
  if (tray2) *tray2 = LOWORD(GetDword(TEXT("Tray2"), 0));
}

int CDestPrinterSettingsKey::SetTrays(WORD tray1, WORD tray2) {
  // Both writes are made before either result is tested, so a return of 0 can still mean that one
  // of the trays was changed.
  const int first = SetDword(TEXT("Tray1"), tray1);
  const int second = SetDword(TEXT("Tray2"), tray2);
  return first && second ? 1 : 0;
}
