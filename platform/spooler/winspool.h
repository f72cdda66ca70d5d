// The printer API: printers, drivers, forms, jobs, document properties and
// device capabilities, as the print spooler of this machine gives them.
//
// State. Everything lives in the machine's registry, where Windows keeps it,
// so that every process of the machine sees the same printers and jobs:
//   HKLM\SYSTEM\CurrentControlSet\Control\Print\Printers\<printer>
//     "Name", "Share Name", "Port", "Printer Driver", "Description",
//     "Location", "Print Processor", "Datatype", "Parameters", "Attributes",
//     "Priority", "Default Priority", "Status", "Default DevMode" (the
//     printer's global DEVMODE, UTF-16), subkey "PrinterDriverData" (the
//     printer data), subkey "Jobs" (one key per job, by its id).
//   HKLM\SYSTEM\CurrentControlSet\Control\Print\Environments\<environment>
//     \Drivers\Version-<n>\<driver>: "Driver", "Data File", "Configuration
//     File", "Help File", "Dependent Files", "Monitor", "Datatype",
//     "Version", and the driver's description (see DriverModel below).
//   HKCU\Printers\DevModePerUser: the user's own DEVMODE of each printer.
//   HKCU\Printers\Connections\,,server,printer: the user's connections to
//     printers of other servers, whose records are those that the LanMan
//     print provider keeps under its "Servers" key
//     (<server>\Printers\<printer>, with the values of a local printer).
//   win.ini [Devices] "<printer>=winspool,<port>", and [Windows] "Device"
//     for the default printer.
//
// Access (Windows NT): adding, deleting and administering printers and
// drivers needs an administrator (the local system account, or a user whose
// token holds SeLoadDriverPrivilege, which Windows gives only to
// administrators); any user may open printers for use, read them, set his
// own DEVMODE (level 9) and control his own jobs. A denied call fails with
// ERROR_ACCESS_DENIED. Windows 9x checks nothing.
//
// Drivers. A driver here is its description: the size of its private
// DEVMODE part, the DEVMODE fields it supports, its resolution, copies,
// duplex, paper bins, TrueType abilities, unprintable margins and the
// escapes it answers. DocumentProperties, DeviceCapabilities and printer DCs
// answer from it.
//
// Failure: FALSE (or the call's failure value) with the last error set.
// Thread-safe; handles may be used by any thread of the process.
#pragma once

#include <cstddef>

#include "platform/base/types.h"
#include "platform/gdi/devmode.h"

typedef DWORD ACCESS_MASK;

// The spooler's own error codes.
#define ERROR_PRINT_CANCELLED 63L
#define ERROR_SPL_NO_STARTDOC 3003L
#define ERROR_PRINT_MONITOR_ALREADY_INSTALLED 3006L
#define ERROR_INVALID_PRINT_MONITOR 3007L

// Printer access rights.
#define SERVER_ACCESS_ADMINISTER 0x00000001
#define SERVER_ACCESS_ENUMERATE 0x00000002
#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define JOB_ACCESS_ADMINISTER 0x00000010
#define STANDARD_RIGHTS_REQUIRED_PRINTER 0x000F0000
#define PRINTER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED_PRINTER | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE)

// EnumPrinters flags.
#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_FAVORITE 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ENUM_REMOTE 0x00000010
#define PRINTER_ENUM_SHARED 0x00000020
#define PRINTER_ENUM_NETWORK 0x00000040

// PRINTER_INFO Attributes.
#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040

// PRINTER_INFO_1 Flags.
#define PRINTER_ENUM_ICON8 0x00800000

// Job control commands of SetJob.
#define JOB_CONTROL_PAUSE 1
#define JOB_CONTROL_RESUME 2
#define JOB_CONTROL_CANCEL 3
#define JOB_CONTROL_RESTART 4
#define JOB_CONTROL_DELETE 5
#define JOB_CONTROL_SENT_TO_PRINTER 6
#define JOB_CONTROL_LAST_PAGE_EJECTED 7

#ifndef JOB_STATUS_PAUSED
#define JOB_STATUS_PAUSED 0x00000001
#define JOB_STATUS_ERROR 0x00000002
#define JOB_STATUS_DELETING 0x00000004
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTING 0x00000010
#define JOB_STATUS_OFFLINE 0x00000020
#define JOB_STATUS_PAPEROUT 0x00000040
#define JOB_STATUS_PRINTED 0x00000080
#define JOB_STATUS_DELETED 0x00000100
#endif

// DocumentProperties modes.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_IN_BUFFER DM_MODIFY
#define DM_IN_PROMPT DM_PROMPT
#define DM_OUT_BUFFER DM_COPY

// DeviceCapabilities.
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DCTT_BITMAP 0x00000001
#define DCTT_DOWNLOAD 0x00000002
#define DCTT_SUBDEV 0x00000004
#define DCTT_DOWNLOAD_OUTLINE 0x00000008
// The size of a DC_BINNAMES entry, in characters; a name of that length has
// no terminator.
#define CCHBINNAME 24
// The size of a DC_PAPERNAMES and a DC_FILEDEPENDENCIES entry, in
// characters.
#define CCHPAPERNAME 64

// FORM_INFO_1 Flags.
#define FORM_USER 0x00000000
#define FORM_BUILTIN 0x00000001
#define FORM_PRINTER 0x00000002

// The records, in both character widths. Strings and DEVMODEs a call
// returns lie in the caller's buffer after the records.
#define VQX_SPOOLER_RECORDS(S, Char)           \
  struct PRINTER_DEFAULTS##S {                 \
    Char* pDatatype;                           \
    DEVMODE##S* pDevMode;                      \
    ACCESS_MASK DesiredAccess;                 \
  };                                           \
  struct PRINTER_INFO_1##S {                   \
    DWORD Flags;                               \
    Char* pDescription;                        \
    Char* pName;                               \
    Char* pComment;                            \
  };                                           \
  struct PRINTER_INFO_2##S {                   \
    Char* pServerName;                         \
    Char* pPrinterName;                        \
    Char* pShareName;                          \
    Char* pPortName;                           \
    Char* pDriverName;                         \
    Char* pComment;                            \
    Char* pLocation;                           \
    DEVMODE##S* pDevMode;                      \
    Char* pSepFile;                            \
    Char* pPrintProcessor;                     \
    Char* pDatatype;                           \
    Char* pParameters;                         \
    void* pSecurityDescriptor;                 \
    DWORD Attributes;                          \
    DWORD Priority;                            \
    DWORD DefaultPriority;                     \
    DWORD StartTime;                           \
    DWORD UntilTime;                           \
    DWORD Status;                              \
    DWORD cJobs;                               \
    DWORD AveragePPM;                          \
  };                                           \
  struct PRINTER_INFO_4##S {                   \
    Char* pPrinterName;                        \
    Char* pServerName;                         \
    DWORD Attributes;                          \
  };                                           \
  struct PRINTER_INFO_5##S {                   \
    Char* pPrinterName;                        \
    Char* pPortName;                           \
    DWORD Attributes;                          \
    DWORD DeviceNotSelectedTimeout;            \
    DWORD TransmissionRetryTimeout;            \
  };                                           \
  struct PRINTER_INFO_8##S {                   \
    DEVMODE##S* pDevMode;                      \
  };                                           \
  typedef PRINTER_INFO_8##S PRINTER_INFO_9##S; \
  struct DRIVER_INFO_3##S {                    \
    DWORD cVersion;                            \
    Char* pName;                               \
    Char* pEnvironment;                        \
    Char* pDriverPath;                         \
    Char* pDataFile;                           \
    Char* pConfigFile;                         \
    Char* pHelpFile;                           \
    Char* pDependentFiles;                     \
    Char* pMonitorName;                        \
    Char* pDefaultDataType;                    \
  };                                           \
  struct FORM_INFO_1##S {                      \
    DWORD Flags;                               \
    Char* pName;                               \
    SIZEL Size;                                \
    RECTL ImageableArea;                       \
  };                                           \
  struct DOC_INFO_1##S {                       \
    Char* pDocName;                            \
    Char* pOutputFile;                         \
    Char* pDatatype;                           \
  };                                           \
  struct JOB_INFO_1##S {                       \
    DWORD JobId;                               \
    Char* pPrinterName;                        \
    Char* pMachineName;                        \
    Char* pUserName;                           \
    Char* pDocument;                           \
    Char* pDatatype;                           \
    Char* pStatus;                             \
    DWORD Status;                              \
    DWORD Priority;                            \
    DWORD Position;                            \
    DWORD TotalPages;                          \
    DWORD PagesPrinted;                        \
    SYSTEMTIME Submitted;                      \
  };                                           \
  struct JOB_INFO_2##S {                       \
    DWORD JobId;                               \
    Char* pPrinterName;                        \
    Char* pMachineName;                        \
    Char* pUserName;                           \
    Char* pDocument;                           \
    Char* pNotifyName;                         \
    Char* pDatatype;                           \
    Char* pPrintProcessor;                     \
    Char* pParameters;                         \
    Char* pDriverName;                         \
    DEVMODE##S* pDevMode;                      \
    Char* pStatus;                             \
    void* pSecurityDescriptor;                 \
    DWORD Status;                              \
    DWORD Priority;                            \
    DWORD Position;                            \
    DWORD StartTime;                           \
    DWORD UntilTime;                           \
    DWORD TotalPages;                          \
    DWORD Size;                                \
    SYSTEMTIME Submitted;                      \
    DWORD Time;                                \
    DWORD PagesPrinted;                        \
  };

VQX_SPOOLER_RECORDS(A, CHAR)
VQX_SPOOLER_RECORDS(W, WCHAR)
#undef VQX_SPOOLER_RECORDS

#ifdef UNICODE
#define VQX_SPOOLER_T(name) typedef name##W name
#else
#define VQX_SPOOLER_T(name) typedef name##A name
#endif
VQX_SPOOLER_T(PRINTER_DEFAULTS);
VQX_SPOOLER_T(PRINTER_INFO_1);
VQX_SPOOLER_T(PRINTER_INFO_2);
VQX_SPOOLER_T(PRINTER_INFO_4);
VQX_SPOOLER_T(PRINTER_INFO_5);
VQX_SPOOLER_T(PRINTER_INFO_8);
VQX_SPOOLER_T(PRINTER_INFO_9);
VQX_SPOOLER_T(DRIVER_INFO_3);
VQX_SPOOLER_T(FORM_INFO_1);
VQX_SPOOLER_T(DOC_INFO_1);
VQX_SPOOLER_T(JOB_INFO_1);
VQX_SPOOLER_T(JOB_INFO_2);
#undef VQX_SPOOLER_T

// --- Printers ------------------------------------------------------------
// A null `defaults` (or DesiredAccess 0) opens for use; a name of
// "\\server\printer" opens a connection of the user. The name is that of
// the printer; null opens the local print server (for AddPrinter-like
// administration and GetPrinterData of the server).
BOOL OpenPrinterA(LPCSTR name, HANDLE* printer, const PRINTER_DEFAULTSA* defaults);
BOOL OpenPrinterW(LPCWSTR name, HANDLE* printer, const PRINTER_DEFAULTSW* defaults);
BOOL ClosePrinter(HANDLE printer);

// Levels 1, 2, 4, 5, 8 and 9. `needed` receives the size the record and its
// strings take; a smaller buffer fails with ERROR_INSUFFICIENT_BUFFER.
// Level 2's pDevMode is the user's DEVMODE where he has one (Windows 2000
// and later), else the printer's global one; level 8 is the global one,
// level 9 the user's (null when he has none).
BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// Levels 2, 4 (attributes only), 5, 8 and 9. Level 2 sets the share name,
// port, driver, comment, location, attributes, priorities and, when given,
// the global DEVMODE; level 8 the global DEVMODE; level 9 the user's (null
// removes it). A DEVMODE that is not a whole record of the width fails with
// ERROR_INVALID_PARAMETER. Command 0 only.
BOOL SetPrinterA(HANDLE printer, DWORD level, LPBYTE info, DWORD command);
BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command);

// Levels 1, 2, 4 and 5 (see the flags above). The local printers, then the
// user's connections, each in the order the registry enumerates their keys
// (by name).
BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);

// Level 2. The driver and the port must exist (ERROR_UNKNOWN_PRINTER_DRIVER,
// ERROR_UNKNOWN_PORT: a port is one of "LPT1:".."LPT3:", "COM1:".."COM4:",
// "FILE:", "NUL:", a "\\server\share" name or one already in use); a second
// printer of the same name fails with ERROR_PRINTER_ALREADY_EXISTS. Returns
// the new printer opened with full access.
HANDLE AddPrinterA(LPSTR server, DWORD level, LPBYTE info);
HANDLE AddPrinterW(LPWSTR server, DWORD level, LPBYTE info);
// Deletes the printer of a handle opened with administration access, with
// its jobs and data; the handle stays to be closed.
BOOL DeletePrinter(HANDLE printer);
// Adds the user's connection to a printer the LanMan print provider knows
// ("\\server\printer"); ERROR_INVALID_PRINTER_NAME otherwise.
BOOL AddPrinterConnectionA(LPSTR name);
BOOL AddPrinterConnectionW(LPWSTR name);

// The text before the first comma of win.ini's [Windows] "Device". `size`
// is in characters and receives the size needed (terminator included) when
// the buffer is too small (ERROR_INSUFFICIENT_BUFFER); ERROR_FILE_NOT_FOUND
// when there is no default printer.
BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD size);
BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD size);

// Printer data (the printer's "PrinterDriverData" key). Return a Win32
// error code, as the registry does.
DWORD GetPrinterDataA(HANDLE printer, LPSTR name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed);
DWORD GetPrinterDataW(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed);
DWORD SetPrinterDataA(HANDLE printer, LPSTR name, DWORD type, LPBYTE data, DWORD size);
DWORD SetPrinterDataW(HANDLE printer, LPWSTR name, DWORD type, LPBYTE data, DWORD size);
// Needs administration access, as SetPrinterData; ERROR_FILE_NOT_FOUND when
// the printer has no such value.
DWORD DeletePrinterDataA(HANDLE printer, LPSTR name);
DWORD DeletePrinterDataW(HANDLE printer, LPWSTR name);

// --- Drivers -------------------------------------------------------------
// Environment null is the machine's own ("Windows NT x86" on NT, "Windows
// 4.0" on 9x); "all" is not supported. Level 3.
BOOL EnumPrinterDriversA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                         LPDWORD returned);
BOOL EnumPrinterDriversW(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                         LPDWORD returned);
// The printer's driver in that environment, level 3 (the highest version
// of the driver there); ERROR_UNKNOWN_PRINTER_DRIVER when it has none.
BOOL GetPrinterDriverA(HANDLE printer, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// "C:\Windows\System32\spool\drivers\w32x86" on NT ("...\System\" on 9x)
// for level 1; `size` and `needed` in bytes.
BOOL GetPrinterDriverDirectoryA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                LPDWORD needed);
BOOL GetPrinterDriverDirectoryW(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                LPDWORD needed);
// Level 3; cVersion 2 or 3 (0 takes 3 on Windows 2000 and later, 2 before).
// The files are not checked. The description is added with
// platform::SetDriverModel (spooler_model.h).
BOOL AddPrinterDriverA(LPSTR server, DWORD level, LPBYTE info);
BOOL AddPrinterDriverW(LPWSTR server, DWORD level, LPBYTE info);

// --- Forms ---------------------------------------------------------------
// Level 1: the built-in forms, then the forms stored under
// HKLM\SYSTEM\CurrentControlSet\Control\Print\Forms (REG_BINARY: width,
// height, imageable left, top, right, bottom, in thousandths of a
// millimetre, then a DWORD of flags).
BOOL EnumFormsA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);
BOOL EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);

// --- Document properties and capabilities -------------------------------
// A driver with a configuration module answers both through it
// (driver_ui.h); the rest of this section is what a driver without one
// answers from its description.
// mode 0: the size of the printer's DEVMODE (public part of the width plus
// the driver's private part). Otherwise starts from the user's (or the
// global, or the driver's default) DEVMODE, merges the fields of `input`
// that the driver supports (DM_IN_BUFFER), asks the user (DM_IN_PROMPT: the
// dialog is answered like a message box, OK or Cancel) and copies the
// result to `output` (DM_OUT_BUFFER), which must hold the whole size.
// Returns IDOK or IDCANCEL, a negative value on failure.
LONG DocumentPropertiesA(HWND window, HANDLE printer, LPSTR device, DEVMODEA* output, DEVMODEA* input, DWORD mode);
LONG DocumentPropertiesW(HWND window, HANDLE printer, LPWSTR device, DEVMODEW* output, DEVMODEW* input, DWORD mode);
// DC_FIELDS, DC_BINS (WORDs), DC_BINNAMES (CCHBINNAME characters each),
// DC_DUPLEX, DC_COPIES, DC_TRUETYPE, DC_SIZE, DC_EXTRA, DC_VERSION,
// DC_DRIVER: the count or value; -1 with the last error set for an unknown
// printer or capability.
int DeviceCapabilitiesA(LPCSTR device, LPCSTR port, WORD capability, LPSTR output, const DEVMODEA* devMode);
int DeviceCapabilitiesW(LPCWSTR device, LPCWSTR port, WORD capability, LPWSTR output, const DEVMODEW* devMode);

// --- Jobs ----------------------------------------------------------------
// Starts a job of the handle's user (JOB_STATUS_SPOOLING) and returns its
// id; EndDocPrinter queues it. Level 1. A job whose process ends before its
// EndDocPrinter is deleted, as Windows' spooler deletes one whose
// application's handles run down: no call finds it any more.
DWORD StartDocPrinterA(HANDLE printer, DWORD level, LPBYTE info);
DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE info);
BOOL EndDocPrinter(HANDLE printer);
// Levels 1 and 2; ERROR_INVALID_PARAMETER for a job that is not there.
BOOL GetJobA(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// Level 0 with a JOB_CONTROL_ command: pause, resume, restart, cancel and
// delete (the job is gone), sent to printer (printing), last page ejected
// (printed). Another user's job needs administration rights.
BOOL SetJobA(HANDLE printer, DWORD jobId, DWORD level, LPBYTE info, DWORD command);
BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE info, DWORD command);

// Appends `size` bytes to the job StartDocPrinter began on the handle (its
// spool file; JOB_INFO_2's Size counts them); `written` receives the count.
// ERROR_SPL_NO_STARTDOC when the handle has no job, ERROR_PRINT_CANCELLED
// when the job was cancelled or deleted, ERROR_INVALID_PARAMETER when the
// job would pass 4 GiB, ERROR_DISK_FULL when not every byte was kept.
BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD size, LPDWORD written);
// The page boundaries of the handle's job (ERROR_SPL_NO_STARTDOC without
// one). Where the printer's spooler-side library takes the job's data
// (winsplp.h), it is told them and WritePrinter hands it the bytes instead
// of the spool file; EndDocPrinter then ends the job in the library first.
BOOL StartPagePrinter(HANDLE printer);
BOOL EndPagePrinter(HANDLE printer);

// --- Ports and port monitors ----------------------------------------------
// A port monitor (winsplp.h) is a module of the program's folder installed
// under HKLM\SYSTEM\CurrentControlSet\Control\Print\Monitors\<name>
// ("Driver": its file name). The spooler loads it when one of its ports is
// first needed (InitializePrintMonitor on NT, InitializeMonitorEx on 9x) and
// keeps it until the machine changes. Its ports are those its EnumPorts
// gives; a printer may be added on them.
//
// Printing: EndDocPrinter queues a job; a job on a monitor's port that is
// still there (not cancelled or deleted) and not paused is then sent to the
// port at once, on the caller's thread (OpenPort, StartDocPort with the
// printer's name, the job id and its DOC_INFO_1, WritePort until every
// byte is taken, EndDocPort, ClosePort) and removed once printed; a port
// that fails leaves it queued with JOB_STATUS_ERROR. Resuming a paused job,
// or restarting one, sends it the same way. Jobs on other ports wait for SetJob.

#define PORT_TYPE_WRITE 0x0001
#define PORT_TYPE_READ 0x0002
#define PORT_TYPE_REDIRECTED 0x0004
#define PORT_TYPE_NET_ATTACHED 0x0008

#define VQX_PORT_RECORDS(S, Char) \
  struct PORT_INFO_1##S {         \
    Char* pName;                  \
  };                              \
  struct PORT_INFO_2##S {         \
    Char* pPortName;              \
    Char* pMonitorName;           \
    Char* pDescription;           \
    DWORD fPortType;              \
    DWORD Reserved;               \
  };                              \
  struct MONITOR_INFO_2##S {      \
    Char* pName;                  \
    Char* pEnvironment;           \
    Char* pDLLName;               \
  };
VQX_PORT_RECORDS(A, CHAR)
VQX_PORT_RECORDS(W, WCHAR)
#undef VQX_PORT_RECORDS
#ifdef UNICODE
typedef PORT_INFO_1W PORT_INFO_1;
typedef PORT_INFO_2W PORT_INFO_2;
typedef MONITOR_INFO_2W MONITOR_INFO_2;
#else
typedef PORT_INFO_1A PORT_INFO_1;
typedef PORT_INFO_2A PORT_INFO_2;
typedef MONITOR_INFO_2A MONITOR_INFO_2;
#endif

// Level 2. The environment must be the machine's (null is); the file name
// a bare name of at most MAX_PATH characters, of a module that loads and
// starts as a monitor of the machine's family (ERROR_INVALID_PRINT_MONITOR
// otherwise, ERROR_MOD_NOT_FOUND when there is no such module). A second
// monitor of the name fails with ERROR_PRINT_MONITOR_ALREADY_INSTALLED.
// Administration rights as AddPrinterDriver.
BOOL AddMonitorA(LPSTR server, DWORD level, LPBYTE info);
BOOL AddMonitorW(LPWSTR server, DWORD level, LPBYTE info);
// Levels 1 and 2: the ports of every installed monitor that loads, in the
// order of the monitors' names, as each monitor's EnumPorts gives them.
// `needed` receives the size the records and their strings take; a smaller
// buffer fails with ERROR_INSUFFICIENT_BUFFER.
BOOL EnumPortsA(LPSTR server, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);
BOOL EnumPortsW(LPWSTR server, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);

// The generic names.
inline BOOL OpenPrinter(LPCSTR n, HANDLE* p, const PRINTER_DEFAULTSA* d) { return OpenPrinterA(n, p, d); }
inline BOOL OpenPrinter(LPCWSTR n, HANDLE* p, const PRINTER_DEFAULTSW* d) { return OpenPrinterW(n, p, d); }
inline BOOL OpenPrinter(LPCTSTR n, HANDLE* p, std::nullptr_t) {
  return OpenPrinter(n, p, static_cast<const PRINTER_DEFAULTS*>(nullptr));
}
#ifdef UNICODE
#define VQX_SPOOLER_W(name) name##W
#else
#define VQX_SPOOLER_W(name) name##A
#endif
inline BOOL GetPrinter(HANDLE p, DWORD l, LPBYTE b, DWORD s, LPDWORD n) {
  return VQX_SPOOLER_W(GetPrinter)(p, l, b, s, n);
}
inline BOOL SetPrinter(HANDLE p, DWORD l, LPBYTE i, DWORD c) { return VQX_SPOOLER_W(SetPrinter)(p, l, i, c); }
inline BOOL EnumPrinters(DWORD f, LPTSTR n, DWORD l, LPBYTE b, DWORD s, LPDWORD nd, LPDWORD r) {
  return VQX_SPOOLER_W(EnumPrinters)(f, n, l, b, s, nd, r);
}
inline HANDLE AddPrinter(LPTSTR s, DWORD l, LPBYTE i) { return VQX_SPOOLER_W(AddPrinter)(s, l, i); }
inline BOOL AddPrinterConnection(LPTSTR n) { return VQX_SPOOLER_W(AddPrinterConnection)(n); }
inline BOOL GetDefaultPrinter(LPTSTR b, LPDWORD s) { return VQX_SPOOLER_W(GetDefaultPrinter)(b, s); }
inline DWORD GetPrinterData(HANDLE p, LPTSTR n, LPDWORD t, LPBYTE d, DWORD s, LPDWORD nd) {
  return VQX_SPOOLER_W(GetPrinterData)(p, n, t, d, s, nd);
}
inline DWORD SetPrinterData(HANDLE p, LPTSTR n, DWORD t, LPBYTE d, DWORD s) {
  return VQX_SPOOLER_W(SetPrinterData)(p, n, t, d, s);
}
inline DWORD DeletePrinterData(HANDLE p, LPTSTR n) { return VQX_SPOOLER_W(DeletePrinterData)(p, n); }
inline BOOL EnumPrinterDrivers(LPTSTR sv, LPTSTR e, DWORD l, LPBYTE b, DWORD s, LPDWORD n, LPDWORD r) {
  return VQX_SPOOLER_W(EnumPrinterDrivers)(sv, e, l, b, s, n, r);
}
inline BOOL GetPrinterDriver(HANDLE p, LPTSTR e, DWORD l, LPBYTE b, DWORD s, LPDWORD n) {
  return VQX_SPOOLER_W(GetPrinterDriver)(p, e, l, b, s, n);
}
inline BOOL GetPrinterDriverDirectory(LPTSTR sv, LPTSTR e, DWORD l, LPBYTE b, DWORD s, LPDWORD n) {
  return VQX_SPOOLER_W(GetPrinterDriverDirectory)(sv, e, l, b, s, n);
}
inline BOOL AddPrinterDriver(LPTSTR s, DWORD l, LPBYTE i) { return VQX_SPOOLER_W(AddPrinterDriver)(s, l, i); }
inline BOOL EnumForms(HANDLE p, DWORD l, LPBYTE b, DWORD s, LPDWORD n, LPDWORD r) {
  return VQX_SPOOLER_W(EnumForms)(p, l, b, s, n, r);
}
inline LONG DocumentProperties(HWND w, HANDLE p, LPTSTR d, DEVMODE* o, DEVMODE* i, DWORD m) {
  return VQX_SPOOLER_W(DocumentProperties)(w, p, d, o, i, m);
}
inline int DeviceCapabilities(LPCTSTR d, LPCTSTR p, WORD c, LPTSTR o, const DEVMODE* dm) {
  return VQX_SPOOLER_W(DeviceCapabilities)(d, p, c, o, dm);
}
inline DWORD StartDocPrinter(HANDLE p, DWORD l, LPBYTE i) { return VQX_SPOOLER_W(StartDocPrinter)(p, l, i); }
inline BOOL GetJob(HANDLE p, DWORD j, DWORD l, LPBYTE b, DWORD s, LPDWORD n) {
  return VQX_SPOOLER_W(GetJob)(p, j, l, b, s, n);
}
inline BOOL SetJob(HANDLE p, DWORD j, DWORD l, LPBYTE i, DWORD c) { return VQX_SPOOLER_W(SetJob)(p, j, l, i, c); }
inline BOOL AddMonitor(LPTSTR s, DWORD l, LPBYTE i) { return VQX_SPOOLER_W(AddMonitor)(s, l, i); }
inline BOOL EnumPorts(LPTSTR sv, DWORD l, LPBYTE b, DWORD s, LPDWORD n, LPDWORD r) {
  return VQX_SPOOLER_W(EnumPorts)(sv, l, b, s, n, r);
}
#undef VQX_SPOOLER_W
