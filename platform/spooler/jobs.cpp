// Print jobs: starting and ending a document, reading and controlling jobs.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/kernel/process_list.h"
#include "platform/kernel/threads.h"
#include "platform/spooler/internal/port_monitors.h"
#include "platform/spooler/internal/spooler_side.h"
#include "platform/spooler/internal/spooler_store.h"
#include "platform/spooler/winspool.h"

namespace platform::spooler {

namespace {

// ControlJob compares this text with the user stored in a job, so the stored name and the owner
// check must both come from here.
Text UserName() { return Text(Machine().userName.begin(), Machine().userName.end()); }
Text ComputerText() { return u"\\\\" + Text(Machine().computerName.begin(), Machine().computerName.end()); }

// A one-byte character selects the ANSI record and any other width the wide one, so one template
// body serves both the A and the W calls.
template <class Char>
using JobInfo1 = std::conditional_t<sizeof(Char) == 1, JOB_INFO_1A, JOB_INFO_1W>;
template <class Char>
using JobInfo2 = std::conditional_t<sizeof(Char) == 1, JOB_INFO_2A, JOB_INFO_2W>;
template <class Char>
using DocInfo1 = std::conditional_t<sizeof(Char) == 1, DOC_INFO_1A, DOC_INFO_1W>;

// Called twice for a query: first with a null slot and a packer that only measures, then with the
// real buffer. Both passes must ask for the same strings in the same order, or the size reported
// by the first would not fit the second.
template <class Char>
void PackJob(Packer<Char>& packer, const JobRecord& job, DWORD level, BYTE* slot) {
  if (level == 1) {
    // The initialisers are positional and must follow the field order of JOB_INFO_1. The null is
    // the status text, so a caller has to read the numeric status after it.
    JobInfo1<Char> info{job.id,
                        packer.String(job.printer),
                        packer.String(job.machine),
                        packer.String(job.user),
                        packer.String(job.document),
                        packer.String(job.datatype),
                        nullptr,
                        job.status,
                        job.priority,
                        job.position,
                        job.totalPages,
                        job.pagesPrinted,
                        job.submitted};
    if (slot) std::memcpy(slot, &info, sizeof info);
    return;
  }
  // Zeroed first, because the DEVMODE, status text, security descriptor and time limits are not
  // set below and must read as null or 0.
  JobInfo2<Char> info{};
  info.JobId = job.id;
  info.pPrinterName = packer.String(job.printer);
  info.pMachineName = packer.String(job.machine);
  info.pUserName = packer.String(job.user);
  info.pDocument = packer.String(job.document);
  info.pNotifyName = packer.String(job.user);
  info.pDatatype = packer.String(job.datatype);
  info.pPrintProcessor = packer.String(u"WinPrint");
  info.pParameters = packer.String(Text());
  PrinterRecord printer;
  // The job does not keep its driver, so it is looked up through the printer's record. If that
  // record cannot be read, the name is empty and the query still succeeds.
  info.pDriverName = packer.String(ReadPrinter(job.printer, &printer) ? printer.driver : Text());
  info.Status = job.status;
  info.Priority = job.priority;
  info.Position = job.position;
  info.TotalPages = job.totalPages;
  info.Size = job.size;
  info.Submitted = job.submitted;
  info.PagesPrinted = job.pagesPrinted;
  if (slot) std::memcpy(slot, &info, sizeof info);
}

}  // namespace

// Returns the new job's id, or 0 on failure. The job is recorded in the spooling state before any
// data arrives; WritePrinter then finds it through the handle's openJob, and EndDocPrinter
// finishes it.
template <class Char>
DWORD StartDocPrinterT(HANDLE printer, DWORD level, LPBYTE info) {
  auto handle = LookupPrinter(printer);
  if (!handle) return 0;
  if (level != 1) return Fail(ERROR_INVALID_LEVEL), 0;
  // A handle opened without a printer name has an empty name here, and a connection's name starts
  // with a backslash, as in \\server\printer. Neither can start a job.
  if (!info || handle->printer.empty() || handle->printer[0] == u'\\') return Fail(ERROR_INVALID_PARAMETER), 0;
  // A handle carries one document at a time; EndDocPrinter frees it for the next.
  if (handle->openJob) return Fail(ERROR_BUSY), 0;
  const auto& doc = *reinterpret_cast<const DocInfo1<Char>*>(info);
  JobRecord job;
  job.id = NextJobId();
  // Id 0 cannot be a job, since a zero openJob means that no document is open.
  if (!job.id) return Fail(ERROR_CANTWRITE), 0;
  job.printer = handle->printer;
  job.document = ToText(doc.pDocName);
  job.datatype = doc.pDatatype ? ToText(doc.pDatatype) : u"RAW";
  job.user = UserName();
  job.machine = ComputerText();
  job.status = JOB_STATUS_SPOOLING;
  // Process ids are reused once a process ends, so the start time is stored beside the id to tell
  // this process from a later one.
  job.spooler = GetCurrentProcessId();
  (void)ProcessStartTime(job.spooler, &job.spoolerStart);
  GetSystemTime(&job.submitted);
  // The handle is marked only after the record is stored, so a failure here leaves it free for
  // another attempt.
  if (!WriteJob(job)) return Fail(ERROR_CANTWRITE), 0;
  handle->openJob = job.id;
  // This may leave sideJob empty. WritePrinter then appends to the spool file, and the page calls
  // succeed without doing anything.
  handle->sideJob = SpoolerSideJob::Start(printer, job.id);
  return job.id;
}

// Measures the job, reports the size, then packs it into the caller's buffer. The size is reported
// on success as well as on failure.
template <class Char>
BOOL GetJobT(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  auto handle = LookupPrinter(printer);
  if (!handle) return FALSE;
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  if (level != 1 && level != 2) return Fail(ERROR_INVALID_LEVEL);
  JobRecord job;
  if (handle->printer.empty() || !ReadJob(handle->printer, jobId, &job)) return Fail(ERROR_INVALID_PARAMETER);
  size_t fixed = level == 1 ? sizeof(JobInfo1<Char>) : sizeof(JobInfo2<Char>);
  Packer<Char> measure(nullptr, 0, fixed);
  PackJob(measure, job, level, nullptr);
  *needed = measure.Needed();
  // The needed size is already set, so a caller can pass a null buffer, allocate what is reported
  // and call again.
  if (!buffer || size < measure.Needed()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Packer<Char> fill(buffer, size, fixed);
  PackJob(fill, job, level, buffer);
  return TRUE;
}

// Reads, changes and writes the record under one lock, so that two commands cannot overwrite each
// other's status bits. It does not start printing; SetJobAny does that once the lock is released.
BOOL ControlJob(const PrinterHandle& handle, DWORD jobId, DWORD command) {
  std::lock_guard lock(StoreMutex());
  JobRecord job;
  if (handle.printer.empty() || !ReadJob(handle.printer, jobId, &job)) return Fail(ERROR_INVALID_PARAMETER);
  // A user controls his own jobs; another's need administration rights.
  if (Machine().IsNt() && job.user != UserName() && !IsAdministrator()) return Fail(ERROR_ACCESS_DENIED);
  switch (command) {
    case JOB_CONTROL_PAUSE:
      job.status |= JOB_STATUS_PAUSED;
      break;
    case JOB_CONTROL_RESUME:
      job.status &= ~JOB_STATUS_PAUSED;
      break;
    case JOB_CONTROL_RESTART:
      // The paused bit is left alone, so restarting a paused job does not resume it.
      job.status &= ~(JOB_STATUS_PRINTING | JOB_STATUS_PRINTED | JOB_STATUS_ERROR);
      break;
    case JOB_CONTROL_SENT_TO_PRINTER:
      job.status = (job.status & ~JOB_STATUS_SPOOLING) | JOB_STATUS_PRINTING;
      break;
    case JOB_CONTROL_LAST_PAGE_EJECTED:
      job.status = (job.status & ~(JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING)) | JOB_STATUS_PRINTED;
      // The last page being out means that all pages are, so the count is raised to the total.
      job.pagesPrinted = job.totalPages;
      break;
    case JOB_CONTROL_CANCEL:
    case JOB_CONTROL_DELETE:
      // Returns at once, because reaching the WriteJob below would store the removed record again.
      return RemoveJob(handle.printer, jobId) ? TRUE : Fail(ERROR_CANTWRITE);
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
  return WriteJob(job) ? TRUE : Fail(ERROR_CANTWRITE);
}

}  // namespace platform::spooler

using namespace platform::spooler;
using platform::Fail;

DWORD StartDocPrinterA(HANDLE p, DWORD l, LPBYTE i) { return StartDocPrinterT<CHAR>(p, l, i); }
DWORD StartDocPrinterW(HANDLE p, DWORD l, LPBYTE i) { return StartDocPrinterT<WCHAR>(p, l, i); }

// Data goes either to the side job, when the handle has one, or to the end of the job's spool
// file. In the second case the job's size grows by the bytes that were really written.
BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD size, LPDWORD written) {
  auto handle = LookupPrinter(printer);
  if (!handle) return FALSE;
  if (!written || (!buffer && size > 0)) return Fail(ERROR_INVALID_PARAMETER);
  *written = 0;
  if (!handle->openJob) return Fail(ERROR_SPL_NO_STARTDOC);
  // The library calls back into the spooler: no lock is held for it.
  if (handle->sideJob) return handle->sideJob->Write(buffer, size, written);
  // Held from reading the record to writing it back, so the appended bytes and the stored size
  // stay in step between callers.
  std::lock_guard lock(StoreMutex());
  JobRecord job;
  // A job deleted while its document is still open is reported to the writer as cancelled.
  if (!ReadJob(handle->printer, handle->openJob, &job)) return Fail(ERROR_PRINT_CANCELLED);
  // Tested by subtraction because the 32-bit sum could wrap. With a job size of 0xFFFFFFF0, 0xF
  // more bytes pass and 0x10 are refused.
  if (size > 0xFFFFFFFFu - job.size) return Fail(ERROR_INVALID_PARAMETER);
  const std::string path = SpoolFileHostPath(job.id);
  // The error code keeps a failure from throwing. It is not read, since a missing folder makes the
  // open below fail.
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  // O_APPEND puts each call's data behind that of the calls before it. An empty path counts as a
  // failed open.
  const int file = path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (file < 0) return Fail(ERROR_CANTWRITE);
  const BYTE* at = static_cast<const BYTE*>(buffer);
  DWORD left = size;
  // One write may take only part of the data: of 10000 bytes, 4096 may go first and leave 5904 for
  // the next round. An error or a zero result ends the loop with the rest still in left.
  while (left > 0) {
    const ssize_t done = ::write(file, at, left);
    if (done <= 0) break;
    at += done;
    left -= static_cast<DWORD>(done);
  }
  ::close(file);
  // What reached the file belongs to the job even when the rest did not.
  job.size += size - left;
  *written = size - left;
  // A short write and an unsaved record give the same error; the written count already tells the
  // caller how much got in.
  if (!WriteJob(job) || left > 0) return Fail(ERROR_DISK_FULL);
  return TRUE;
}

// Ends the document in a fixed order: free the handle, end the side job, clear the spooling bit,
// then hand the job on for printing.
BOOL EndDocPrinter(HANDLE printer) {
  auto handle = LookupPrinter(printer);
  if (!handle) return FALSE;
  if (!handle->openJob) return Fail(ERROR_INVALID_PARAMETER);
  DWORD id = handle->openJob;
  // Cleared before any step that can fail, so the handle can start a new document whatever happens
  // below.
  handle->openJob = 0;
  // Moving the side job out leaves the handle without one. EndDoc runs before the store's lock is
  // taken, as the library may call back into the spooler.
  if (auto side = std::move(handle->sideJob)) (void)side->EndDoc();
  {
    // The inner block gives the lock back before DespoolJob runs.
    std::lock_guard lock(StoreMutex());
    JobRecord job;
    if (!ReadJob(handle->printer, id, &job)) return TRUE;  // deleted meanwhile
    job.status &= ~JOB_STATUS_SPOOLING;
    if (!WriteJob(job)) return Fail(ERROR_CANTWRITE);
  }
  DespoolJob(handle->printer, id);
  return TRUE;
}

// Page boundaries matter only to a side job. A document going to the spool file accepts the calls
// and records nothing.
static BOOL PagePrinter(HANDLE printer, bool start) {
  auto handle = LookupPrinter(printer);
  if (!handle) return FALSE;
  if (!handle->openJob) return Fail(ERROR_SPL_NO_STARTDOC);
  if (!handle->sideJob) return TRUE;
  return start ? handle->sideJob->StartPage() : handle->sideJob->EndPage();
}

BOOL StartPagePrinter(HANDLE printer) { return PagePrinter(printer, true); }
BOOL EndPagePrinter(HANDLE printer) { return PagePrinter(printer, false); }

BOOL GetJobA(HANDLE p, DWORD j, DWORD l, LPBYTE b, DWORD s, LPDWORD n) { return GetJobT<CHAR>(p, j, l, b, s, n); }
BOOL GetJobW(HANDLE p, DWORD j, DWORD l, LPBYTE b, DWORD s, LPDWORD n) { return GetJobT<WCHAR>(p, j, l, b, s, n); }

// Level 0 carries a command and no job record, which is why SetJobA and SetJobW drop their buffer
// argument.
static BOOL SetJobAny(HANDLE printer, DWORD jobId, DWORD level, DWORD command) {
  auto handle = LookupPrinter(printer);
  if (!handle) return FALSE;
  if (level != 0) return Fail(ERROR_INVALID_LEVEL);
  if (!ControlJob(*handle, jobId, command)) return FALSE;
  // These two commands can make a waiting job printable again, so it is handed on here, after
  // ControlJob has released the lock.
  if (command == JOB_CONTROL_RESUME || command == JOB_CONTROL_RESTART) DespoolJob(handle->printer, jobId);
  return TRUE;
}

BOOL SetJobA(HANDLE p, DWORD j, DWORD l, LPBYTE, DWORD c) { return SetJobAny(p, j, l, c); }
BOOL SetJobW(HANDLE p, DWORD j, DWORD l, LPBYTE, DWORD c) { return SetJobAny(p, j, l, c); }
