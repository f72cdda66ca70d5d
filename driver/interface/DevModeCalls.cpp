// DEVMODE conversion and document properties without a dialog, and the
// checks on the printer that the property sheets share.
#include <cstring>

#include "driver/interface/DriverInterface.h"
#include "platform/base/error.h"
#include "platform/spooler/winspool.h"
#include "support/base/MallocPtr.h"
#include "support/base/ProductInfo.h"
#include "support/gdi/printer/CPrinter.h"
#include "support/gdi/printer/DevModeValues.h"
#include "support/system/ErrorReporter.h"

namespace {

constexpr LONG kXdmSize = static_cast<LONG>(sizeof(XDM));

bool IsNt4() { return ProductInfo.NtLevel == 1; }

// Whether `devMode` is a whole product DEVMODE of layout version 5.
bool IsWholeXdm(const DEVMODEW* devMode) {
  // The sizes are tested first, so the private fields are read only when the structure claims to
  // hold exactly the full product layout.
  if (devMode->dmSize != sizeof(DEVMODEW) || devMode->dmDriverExtra != kXdmPrivateSize) return false;
  const auto* xdm = reinterpret_cast<const XDM*>(devMode);
  return xdm->priv.XdmSignature == kXdmSignature && xdm->priv.XdmLayoutVersion == kXdmLayoutVersion;
}

// Whether the private part of `devMode` (outside input: read only where its
// sizes say it is) has the current layout.
bool HasCurrentLayout(const DEVMODEW* devMode) {
  // A private part shorter than the full one passes as long as it reaches XdmAppName, which is
  // looser than IsWholeXdm. The version word, two bytes into the private part, is copied out
  // bytewise, so its alignment does not matter.
  if (devMode->dmSize != sizeof(DEVMODEW) || devMode->dmDriverExtra < offsetof(XdmPrivate, XdmAppName)) return false;
  WORD version = 0;
  std::memcpy(&version, reinterpret_cast<const BYTE*>(devMode) + sizeof(DEVMODEW) + 2, sizeof version);
  return version == kXdmLayoutVersion;
}

}  // namespace

BOOL IsDefault(HANDLE printer, LPCWSTR, const DEVMODEW* devMode) {
  DEVMODEW* stored = nullptr;
  if (!devMode || !CPrinter::GetDfltDevMode(printer, &stored, true) || !stored) return FALSE;
  // The stored default is a heap block now owned here, so each return below frees it.
  const MallocPtr<DEVMODEW> owned(stored);
  if (!IsWholeXdm(devMode) || !IsWholeXdm(stored)) return FALSE;
  const MallocPtr<XDM> copy(static_cast<XDM*>(std::malloc(sizeof(XDM))));
  if (!copy) {
    ShowInternalError(TEXT("IsDefault: could not allocate XDM"));
    return FALSE;
  }
  // The caller's DEVMODE is const, so its names are blanked in a copy; the stored default is
  // already a private block and is edited in place.
  std::memcpy(copy.get(), devMode, sizeof(XDM));
  auto* dflt = reinterpret_cast<XDM*>(stored);
  // Both name arrays are cleared in full, so leftover characters behind a terminator cannot make
  // equal settings compare unequal.
  for (XDM* xdm : {copy.get(), dflt}) {
    std::memset(xdm->dm.dmDeviceName, 0, sizeof xdm->dm.dmDeviceName);
    std::memset(xdm->priv.XdmAppName, 0, sizeof xdm->priv.XdmAppName);
  }
  return std::memcmp(copy.get(), dflt, sizeof(XDM)) == 0 ? TRUE : FALSE;
}

BOOL CanAdministerPrinter(HANDLE printer) {
  DWORD zero = 0;
  WCHAR name[] = u"Test";
  // The answer rests on this write alone; whether the value can be deleted again does not change
  // it.
  if (SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<LPBYTE>(&zero), sizeof zero) != ERROR_SUCCESS) {
    return FALSE;
  }
  (void)DeletePrinterDataW(printer, name);
  return TRUE;
}

LONG GetDocumentPropertiesNoUI(HANDLE printer, LPCWSTR device, DEVMODEW* out, const DEVMODEW* in, DWORD mode) {
  SetLastError(0);
  if (mode == 0) return kXdmSize;
  // The prompt bit wins over the others: DM_IN_PROMPT with DM_OUT_BUFFER returns here with `out`
  // untouched.
  if (mode & DM_IN_PROMPT) return -1;
  // At NtLevel 1 an input equal to the stored default counts as no input. Clearing the bit as well
  // makes `merged` null below, so the full DEVMODE is copied out.
  if ((mode & DM_IN_BUFFER) && in && IsNt4() && IsDefault(printer, device, in)) {
    in = nullptr;
    mode &= ~static_cast<DWORD>(DM_IN_BUFFER);
  }
  if ((mode & DM_OUT_BUFFER) && out) {
    const DEVMODEW* merged = (mode & DM_IN_BUFFER) ? in : nullptr;
    XDM xdm;
    BuildMergedDevMode(printer, nullptr, device, merged, xdm);
    if (!merged || HasCurrentLayout(merged)) {
      std::memcpy(out, &xdm, sizeof xdm);
    } else {
      // The caller's private part has another layout, so only the public part is replaced. The
      // zero dmDriverExtra keeps readers from taking the bytes behind it for private data.
      std::memcpy(out, &xdm.dm, sizeof xdm.dm);
      out->dmDriverExtra = 0;
    }
  }
  // The calls above may have left an error code behind although the answer is success.
  SetLastError(0);
  return 1;
}

extern "C" __attribute__((visibility("default"))) BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* in,
                                                                         DEVMODEW* out, LONG* size, DWORD mode) {
  if (mode != CDM_DRIVER_DEFAULT) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  if (!size || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A caller that passes 500 gets 840 back and nothing in `out`, and can call again with a larger
  // buffer.
  if (*size < kXdmSize) {
    *size = kXdmSize;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  HANDLE printer = nullptr;
  // A printer that cannot be opened is no failure: the merge then runs with a null handle and the
  // comparison with the stored default is skipped.
  if (!OpenPrinterW(printerName, &printer, nullptr)) printer = nullptr;
  if (in && IsNt4() && printer && IsDefault(printer, printerName, in)) in = nullptr;
  XDM xdm;
  BuildMergedDevMode(printer, nullptr, printerName, in, xdm);
  std::memcpy(out, &xdm, sizeof xdm);
  if (printer) ClosePrinter(printer);
  *size = kXdmSize;
  return TRUE;
}

extern "C" __attribute__((visibility("default"))) LONG DrvDocumentPropertySheets(void* sheetInfo, LPARAM parameter) {
  if (sheetInfo) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(parameter);
  if (!header || header->cbSize < sizeof(DOCUMENTPROPERTYHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // The whole DEVMODE goes to the caller's buffer, which must hold it.
  DEVMODEW* out = header->pdmOut;
  // The buffer size matters only when something will be written, so a size query with mode 0
  // passes with cbOut 0.
  if ((header->fMode & DM_OUT_BUFFER) && out && header->cbOut < static_cast<DWORD>(kXdmSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return -1;
  }
  return GetDocumentPropertiesNoUI(header->hPrinter, header->pszPrinterName, out, header->pdmIn, header->fMode);
}
