// The second process of the spooler tests, on the machine root it inherits:
//   spooler_helper add-printer <name>   adds a printer on "Test Laser" (exit 0)
//   spooler_helper print <printer>      spools a job and exits with its id
//   spooler_helper start <printer>      starts a job and exits with its id
//                                        without ending it (as a printing
//                                        program that is killed)
//   spooler_helper status <printer> <id> exits with the job's status, 255
//                                        when the job is not there
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/spooler/winspool.h"

namespace {

std::u16string Wide(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

int AddPrinter(const char* name) {
  std::u16string printer = Wide(name), driver = u"Test Laser", port = u"LPT3:";
  PRINTER_INFO_2W info{};
  info.pPrinterName = printer.data();
  info.pDriverName = driver.data();
  info.pPortName = port.data();
  HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (!handle) return 1;
  ClosePrinter(handle);
  return 0;
}

int Print(const char* name, bool end) {
  HANDLE printer = nullptr;
  if (!OpenPrinterA(name, &printer, nullptr)) return 0;
  DOC_INFO_1A doc{const_cast<char*>("From another process"), nullptr, nullptr};
  DWORD id = StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  if (!end) std::_Exit(static_cast<int>(id));
  if (id) EndDocPrinter(printer);
  ClosePrinter(printer);
  return static_cast<int>(id);
}

int Status(const char* name, const char* id) {
  HANDLE printer = nullptr;
  if (!OpenPrinterA(name, &printer, nullptr)) return 254;
  DWORD needed = 0;
  DWORD job = static_cast<DWORD>(std::strtoul(id, nullptr, 10));
  GetJobA(printer, job, 1, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  int status = GetJobA(printer, job, 1, buffer.data(), needed, &needed)
                   ? static_cast<int>(reinterpret_cast<JOB_INFO_1A*>(buffer.data())->Status)
                   : 255;
  ClosePrinter(printer);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "add-printer" && argc == 3) return AddPrinter(argv[2]);
  if (command == "print" && argc == 3) return Print(argv[2], true);
  if (command == "start" && argc == 3) return Print(argv[2], false);
  if (command == "status" && argc == 4) return Status(argv[2], argv[3]);
  return 253;
}
