// Document and printer events, and the entry points that have nothing to
// do.
#include <cstddef>
#include <string>

#include "driver/interface/DriverInterface.h"
#include "platform/registry/registry.h"
#include "platform/spooler/winspool.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/protocol/DispatcherClient.h"
#include "support/protocol/DispatcherObjectNames.h"
#include "support/startup/install/CVqInstallation.h"

namespace {

// The spooler-side library the spooler loads for the printer, written with
// its terminator.
constexpr WCHAR kSpoolerSideLibrary[] = u"vqxuser1.dll";

// The printer's name without a "\\server\" part.
std::u16string LocalPrinterName(LPCWSTR printer) {
  std::u16string name = printer;
  if (name.size() >= 2 && name[0] == u'\\' && name[1] == u'\\') {
    size_t slash = name.find(u'\\', 2);
    name = slash == std::u16string::npos ? std::u16string() : name.substr(slash + 1);
  }
  return name;
}

void SetSpoolerPrinterData(LPCWSTR printerName) {
  std::u16string name = LocalPrinterName(printerName);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (name.empty() || !OpenPrinterW(name.c_str(), &printer, &defaults)) return;
  WCHAR library[] = u"SPLUserModePrinterDriver";
  WCHAR paper[] = u"DefaultPaperSize";
  DWORD paperSize = static_cast<DWORD>(ProductInfo.DefaultPaperSize);
  (void)SetPrinterDataW(printer, library, REG_SZ, reinterpret_cast<LPBYTE>(const_cast<WCHAR*>(kSpoolerSideLibrary)),
                        sizeof kSpoolerSideLibrary);
  (void)SetPrinterDataW(printer, paper, REG_DWORD, reinterpret_cast<LPBYTE>(&paperSize), sizeof paperSize);
  ClosePrinter(printer);
}

// The event filter: the events this driver wants, when the caller's record
// has room for at least three (the caller's output size bounds the slots).
void AnswerFilter(ULONG outSize, void* out) {
  constexpr size_t kHead = offsetof(DOCEVENT_FILTER, aDocEventCall);
  if (!out || outSize < kHead) return;
  auto* filter = static_cast<DOCEVENT_FILTER*>(out);
  UINT slots = filter->cElementsAllocated;
  if (slots > (outSize - kHead) / sizeof(DWORD)) slots = static_cast<UINT>((outSize - kHead) / sizeof(DWORD));
  if (slots < 3) {
    filter->cElementsNeeded = 3;
    return;
  }
  filter->aDocEventCall[0] = DOCUMENTEVENT_STARTDOC;
  filter->aDocEventCall[1] = DOCUMENTEVENT_QUERYFILTER;
  filter->cElementsReturned = 2;
}

// Stores the null DEVMODE pointer of CREATEDCPRE and RESETDCPRE: the
// caller's DEVMODE is used as it stands.
void AnswerNoDevMode(ULONG outSize, void* out) {
  if (out && outSize >= sizeof(DEVMODEW*)) *static_cast<DEVMODEW**>(out) = nullptr;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) INT DrvDocumentEvent(HANDLE, HDC, INT event, ULONG, void*, ULONG outSize,
                                                            void* out) {
  switch (event & 0xFFFF) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_RESETDCPRE:
      AnswerNoDevMode(outSize, out);
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_CREATEDCPOST:
      // The pointer CREATEDCPRE stored is always null: nothing to free.
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTDOC: {
      TCHAR arguments[] = TEXT("/housekeeping=minimal");
      (void)StartDispatcher(arguments, nullptr);
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_QUERYFILTER:
      AnswerFilter(outSize, out);
      return DOCUMENTEVENT_SUCCESS;
    default:
      return (event & 0xFFFF) >= DOCUMENTEVENT_FIRST && (event & 0xFFFF) < DOCUMENTEVENT_QUERYFILTER
                 ? DOCUMENTEVENT_SUCCESS
                 : DOCUMENTEVENT_UNSUPPORTED;
  }
}

__attribute__((visibility("default"))) BOOL DrvPrinterEvent(LPWSTR printer, INT event, DWORD, LPARAM) {
  HKEY root = event == PRINTER_EVENT_ADD_CONNECTION || event == PRINTER_EVENT_DELETE_CONNECTION ? HKEY_CURRENT_USER
                                                                                                : HKEY_LOCAL_MACHINE;
  if (event != PRINTER_EVENT_ADD_CONNECTION && event != PRINTER_EVENT_INITIALIZE) return TRUE;
  if (event == PRINTER_EVENT_INITIALIZE && printer) SetSpoolerPrinterData(printer);
  (void)CVqInstallation::AddRunEntry(root, false, false);
  (void)CVqInstallation::AddAppPaths();
  if (FindWindowW(DispatcherObjectNames.SetupProgressWndClass, nullptr) || WaitForDispatcher(0)) return TRUE;
  return CVqInstallation::AddRunEntry(root, false, true) ? TRUE : FALSE;
}

__attribute__((visibility("default"))) BOOL DrvUpgradePrinter(DWORD, LPBYTE) { return TRUE; }
__attribute__((visibility("default"))) BOOL PrinterProperties(HWND, HANDLE) { return TRUE; }
__attribute__((visibility("default"))) BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO*) { return FALSE; }

}  // extern "C"
