// What the spooler knows of a printer driver beyond its files: the driver's
// description, from which DocumentProperties, DeviceCapabilities and printer
// DCs answer; the page geometry a DEVMODE gives on a driver; and the test
// hooks of the spooler (failures and growth injected into GetPrinter, call
// counters).
//
// A description is stored with the driver (values of the driver's key:
// "Private Size", "Device Fields", "Resolution", "Max Copies", "Duplex",
// "Bins", "TrueType", "Margins", "Escapes", "Default Paper") and read back
// as outside input: every value is checked and one that is missing or
// broken gives the default of its field.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/devmode.h"

namespace platform {

// The DEVMODE fields a driver supports unless its description says more.
constexpr DWORD kDefaultDriverFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
                                       DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_YRESOLUTION | DM_TTOPTION |
                                       DM_FORMNAME;
// The largest private DEVMODE part a driver may have.
constexpr WORD kMaxDriverExtra = 8192;
// The most bins a description keeps.
constexpr size_t kMaxDriverBins = 64;

struct DriverBin {
  WORD id;
  std::u16string name;  // at most CCHBINNAME characters
};

struct DriverModel {
  WORD privateSize = 0;  // dmDriverExtra of the driver's DEVMODEs
  DWORD fields = kDefaultDriverFields;
  WORD resolution = 300;  // dots per inch, both axes
  SHORT maxCopies = 1;
  bool duplex = false;
  std::vector<DriverBin> bins;
  DWORD trueType = 0x00000003;  // DCTT_BITMAP | DCTT_DOWNLOAD
  // Unprintable margins in thousandths of an inch: left, top, right, bottom
  // of a portrait sheet.
  LONG margins[4] = {250, 250, 250, 250};
  std::vector<DWORD> escapes;  // the escapes a DC of the driver answers
  SHORT defaultPaper = DMPAPER_LETTER;
};

// Stores the description with every version of the driver installed for
// the machine's environment; FALSE with ERROR_UNKNOWN_PRINTER_DRIVER when
// there is none. Administration rights as AddPrinterDriver.
BOOL SetDriverModel(LPCWSTR driver, const DriverModel& model);
// The description of a driver (defaults for every field it lacks); false
// when the machine has no such driver.
bool GetDriverModel(const std::u16string& driver, DriverModel* model);
// The description of a printer's driver; false when the printer or its
// driver is unknown.
bool GetPrinterModel(const std::u16string& printer, DriverModel* model);

// The size of a paper form in thousandths of a millimetre (portrait); false
// for an id without a built-in form.
bool GetFormSize(int paperId, LONG* width, LONG* height);

// The geometry of a page of a driver's DC for a DEVMODE, in device pixels.
struct PageGeometry {
  int dpiX = 0, dpiY = 0;
  int physicalWidth = 0, physicalHeight = 0;
  int offsetX = 0, offsetY = 0;
  int printableWidth = 0, printableHeight = 0;
};
// From the DEVMODE's paper (its id, or dmPaperWidth/dmPaperLength in tenths
// of a millimetre when both bits are set), orientation and resolution
// (dmPrintQuality and dmYResolution when set and positive), each field only
// where the driver supports it; the driver's defaults elsewhere.
// `devMode` may be null (all defaults).
PageGeometry ComputePageGeometry(const DriverModel& model, const DEVMODEW* devMode);

// --- Test hooks (reset whenever the machine root changes) -----------------
// StartDocPort and WritePort count the calls the spooler makes on port
// monitors.
enum class SpoolerCall {
  GetPrinter,
  SetPrinter,
  DocumentProperties,
  CreateDc,
  ResetDc,
  StartDocPort,
  WritePort,
  Count
};
// How many times the call was made since the last reset.
int SpoolerCallCount(SpoolerCall call);
// The next `growths` GetPrinter calls that would succeed fail instead with
// ERROR_INSUFFICIENT_BUFFER and ask for 16 bytes more each time; then, when
// `error` is not 0, the next one fails with `error`.
void InjectGetPrinterFault(int growths, DWORD error);
// The next `count` ResetDC calls on printer DCs fail.
void InjectResetDcFailures(int count);
void ResetSpoolerTestState();

}  // namespace platform
