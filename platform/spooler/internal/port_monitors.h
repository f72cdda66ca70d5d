// The port monitors the spooler has loaded, their ports, and the sending
// of a job's spool file to its port. Internal to the spooler.
//
// Monitors are loaded on first need from their registry entries and kept,
// one set per process, until the machine changes (then they are freed).
// What a monitor hands back (its port records) is read as outside input:
// records and strings must lie inside the buffer the spooler gave it, and a
// monitor that breaks that contributes no ports. Thread-safe; no call here
// may be made while the spooler's store mutex is held, since the monitor
// may call back into the printer API.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

namespace platform::spooler {

// The most ports one monitor's enumeration may give, and the largest
// buffer the spooler offers it.
constexpr DWORD kMaxMonitorPorts = 256;
constexpr DWORD kMaxPortBufferBytes = 1u << 20;
// The bytes handed to one WritePort call.
constexpr DWORD kPortWriteChunk = 64 * 1024;

struct PortEntry {
  std::u16string port, monitor, description;
  DWORD type = 0;
};

// Loads `file` (a bare module name) as a monitor of the machine's family
// under the name `monitor` and keeps it. False with the last error set:
// ERROR_MOD_NOT_FOUND, ERROR_INVALID_PRINT_MONITOR (no entry point of the
// family, a failed start, a table without the port operations).
bool LoadMonitor(const std::u16string& monitor, const std::u16string& file);

// Whether `port` is one of the built-in ports of the local monitor
// ("LPT1:".."LPT3:", "COM1:".."COM4:", "FILE:", "NUL:"), without case.
bool IsLocalPort(const std::u16string& port);

// The built-in ports of the local monitor, then the ports of every
// installed monitor that loads, by monitor name.
std::vector<PortEntry> EnumerateAllPorts();

// Whether a printer may be put on `port` because an installed monitor
// has it (compared without case).
bool IsMonitorPort(const std::u16string& port);

// Sends the job to its printer's port when that is a monitor's and the job
// is queued (spooling ended) and not paused; removes it once printed, marks
// it JOB_STATUS_ERROR when the port fails. Does nothing for other jobs.
void DespoolJob(const std::u16string& printer, DWORD jobId);

}  // namespace platform::spooler
