// The spooler's state in the registry: printer, driver and job records,
// the stored DEVMODEs, the printer handles, the rights of the caller, and
// the packing of records into callers' buffers. Internal to the spooler.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/kernel/handles.h"
#include "platform/registry/registry.h"
#include "platform/spooler/spooler_model.h"
#include "platform/spooler/winspool.h"

namespace platform::spooler {

class SpoolerSideJob;

using Text = std::u16string;
using Bytes = std::vector<BYTE>;

extern const WCHAR kPrintKey[];     // SYSTEM\CurrentControlSet\Control\Print
extern const WCHAR kPrintersKey[];  // kPrintKey\Printers
extern const WCHAR kLanManServersNt4[];
extern const WCHAR kLanManServers[];

struct PrinterRecord {
  Text name;    // as the caller names it ("\\server\printer" for a connection)
  Text server;  // connections: the server without backslashes
  Text share, port, driver, comment, location, printProcessor, datatype, parameters;
  DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
  DWORD priority = 1, defaultPriority = 0, status = 0;
};

struct DriverRecord {
  DWORD version = 3;
  Text name, environment, driverPath, dataFile, configFile, helpFile, monitor, datatype;
  Text dependentFiles;  // a multi-string: each file with its NUL, then one more NUL
};

struct JobRecord {
  DWORD id = 0;
  Text printer, machine, user, document, datatype;
  DWORD status = 0, priority = 1, position = 0, totalPages = 0, pagesPrinted = 0, size = 0;
  SYSTEMTIME submitted{};
  // The process that spools the job (StartDocPrinter) and when it started;
  // 0 when none is known.
  DWORD spooler = 0;
  ULONGLONG spoolerStart = 0;
};

class PrinterHandle : public KernelObject {
 public:
  PrinterHandle() : KernelObject(ObjectKind::Printer) {}
  Text printer;  // empty: the local print server
  ACCESS_MASK access = PRINTER_ACCESS_USE;
  DWORD openJob = 0;  // the job StartDocPrinter began on this handle
  // The printer's spooler-side library that takes the open job's data, or
  // null when the job spools as any other.
  std::shared_ptr<SpoolerSideJob> sideJob;
};

// The open printer of a handle; null with ERROR_INVALID_HANDLE.
std::shared_ptr<PrinterHandle> LookupPrinter(HANDLE handle);

// Whether the caller may administer printers and drivers (always on 9x).
bool IsAdministrator();
// Fails with ERROR_ACCESS_DENIED unless the handle grants `needed`.
bool CheckAccess(const PrinterHandle& handle, ACCESS_MASK needed);
// "Windows NT x86" or "Windows 4.0", by the machine's Windows level.
Text MachineEnvironment();
Text ToText(LPCSTR text);   // ANSI code page to UTF-16; null gives empty
Text ToText(LPCWSTR text);  // null gives empty

// Records. Names compare without case, as registry key names do.
bool ReadPrinter(const Text& name, PrinterRecord* record);  // connections too
bool WritePrinter(const PrinterRecord& record, bool create);
bool RemovePrinter(const Text& name);
// Adds the user's connection to "\\server\printer" when the LanMan print
// provider knows that printer.
bool AddConnection(const Text& name);
// The local printers, then the user's connections, in the order the
// registry enumerates them.
std::vector<Text> PrinterNames(bool local, bool connections);
bool ReadDriver(const Text& environment, const Text& name, DriverRecord* record);  // highest version
std::vector<DriverRecord> ReadDrivers(const Text& environment);
bool WriteDriver(const DriverRecord& record);
// The registry path of a driver's key (highest version); empty when absent.
Text DriverKeyPath(const Text& environment, const Text& name);

// DEVMODEs, as UTF-16 records of dmSize + dmDriverExtra bytes; empty when
// none is stored or the stored one is not a whole record.
Bytes ReadGlobalDevMode(const Text& printer);
bool WriteGlobalDevMode(const Text& printer, const Bytes& devMode);
Bytes ReadUserDevMode(const Text& printer);
bool WriteUserDevMode(const Text& printer, const Bytes& devMode);  // empty removes
// Whether `size` bytes at `data` hold a whole DEVMODE of the width.
bool IsWholeDevModeW(const BYTE* data, size_t size);
bool IsWholeDevModeA(const BYTE* data, size_t size);
Bytes DevModeAToWBytes(const DEVMODEA* devMode);
Bytes DevModeWToABytes(const DEVMODEW* devMode);

// The driver's default DEVMODE for a printer (UTF-16, with the driver's
// private part zeroed), and the DEVMODE a printer's user starts from: his
// own, else the printer's global one, else the driver's default; empty
// when the printer or its driver is unknown.
Bytes DriverDefaultDevMode(const Text& printer, const DriverModel& model);
Bytes CurrentDevMode(const Text& printer);

// Jobs.
// The jobs of a printer. A job still spooling whose process has ended is
// deleted on the way, as the spooler deletes a job whose application's
// handles run down before its document ended.
std::vector<JobRecord> ReadJobs(const Text& printer);
bool ReadJob(const Text& printer, DWORD id, JobRecord* job);
bool WriteJob(const JobRecord& job);
// Removes the job's record and its spool file.
bool RemoveJob(const Text& printer, DWORD id);
DWORD NextJobId();
// The host path of a job's spool file (the bytes WritePrinter gave it) in
// the spooler's folder, "<system>\spool\PRINTERS\<id>.SPL" on NT and
// "<windows>\Spool\Printers\<id>.SPL" on 9x; empty when the machine has
// no such folder.
std::string SpoolFileHostPath(DWORD id);

// Packs records and their strings into a caller's buffer: the records come
// first, then the strings and DEVMODEs, each aligned for its type. Run once
// with a null buffer to measure, then again to fill.
template <class Char>
class Packer {
 public:
  Packer(BYTE* buffer, DWORD size, size_t fixedBytes) : buffer_(buffer), size_(size), used_(fixedBytes) {}
  bool Fits() const { return used_ <= size_; }
  DWORD Needed() const { return static_cast<DWORD>(used_); }
  BYTE* Filling() const { return buffer_; }
  // The string in the caller's width; null for an empty string when
  // `nullWhenEmpty`. Multi-strings keep their inner NULs.
  Char* String(const Text& text, bool nullWhenEmpty = false);
  void* Block(const Bytes& bytes);  // null for no bytes

 private:
  void* Place(const void* data, size_t bytes, size_t alignment);
  BYTE* buffer_;
  size_t size_;
  size_t used_;
};

// Test hooks (spooler_model.h): count a call; the injected GetPrinter fault
// (ERROR_INSUFFICIENT_BUFFER with *grow set, another error, or 0); whether
// this ResetDC is to fail.
void CountCall(SpoolerCall call);
DWORD TakeGetPrinterFault(bool* grow);
bool TakeResetDcFailure();

// The mutex around read-modify-write sequences of this process (the
// registry itself keeps other processes' writes whole).
std::mutex& StoreMutex();

}  // namespace platform::spooler
