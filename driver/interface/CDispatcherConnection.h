// The link of one print job to the dispatcher of the printing user's
// session: finds it (window or named pipe; only the pipe on a Terminal
// Server), may start it, sends the start record, asks for the job file's
// name and, in the spooler's context, for the user's registry hive, and
// ends with the end record or an abort.
//
// Records go to the window when one is held, else through the pipe; the
// two questions (DISPCMD_GETOUTPUTFILE, DISPCMD_GETUSERHIVE) always go
// through the pipe. The pipe stays open from the start record to the end
// record or abort, so that one connection carries the whole job. Texts
// from the dispatcher are checked by the client (DispatcherClient.h): a
// reply that does not end within its buffer counts as none, and the job
// file's name is used only where a job file may be.
//
// The object owns its pipe handle (closed by ClosePipe, the abort, the end
// record and the destructor). It may be moved (a device hands its open job
// to another device), never copied. One thread at a time.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/devmode.h"
#include "support/system/OwnedHandles.h"

class CDispatcherConnection {
 public:
  static constexpr DWORD kTerminalServerPipeWait = 3000;
  static constexpr int kHiveNameSize = 256;
  static constexpr int kFileNameSize = MAX_PATH;
  // The value of VqStartDoc::JobType for a print job.
  static constexpr WORD kPrintJobType = 1;

  CDispatcherConnection() = default;
  ~CDispatcherConnection();
  CDispatcherConnection(CDispatcherConnection&& other) noexcept;
  CDispatcherConnection& operator=(CDispatcherConnection&& other) noexcept;
  CDispatcherConnection(const CDispatcherConnection&) = delete;
  CDispatcherConnection& operator=(const CDispatcherConnection&) = delete;

  // 1 when a window or pipe is held afterwards; `mayStart` starts the
  // dispatcher program once when none is found.
  int Connect(bool mayStart);
  // Announces the job (request 1 with a VqStartDoc built from the merged
  // DEVMODE of the printer): 1 when the dispatcher accepted it (reply 1);
  // the job id is then kept for EndJob and AbortJob. In the spooler's
  // context the dispatcher is never started and the user's hive is asked.
  int StartJob(HANDLE printer, bool inSpoolerContext, LPCWSTR printerName, const DEVMODEW* devMode, DWORD jobId,
               LPCWSTR docName);
  // The user's hive name into `buffer` (kHiveNameSize units, always
  // terminated); its length, 0 when none.
  int GetUserHiveName(LPWSTR buffer);
  // The job file's path into `buffer` (kFileNameSize units): the
  // dispatcher's answer when it names a job file (IsNormalJobFilePath: right
  // in the user's jobs folder, or a job file of the temporary folder, no
  // link), else a new empty "~VQX" file in the temporary folder. The path's
  // length; 0 when neither could be had.
  int GetOutputFileName(LPWSTR buffer);
  // Sends the end record with the file's path: 1 when it was delivered
  // (the pipe is closed); else the job is aborted and 0.
  int EndJob(LPCWSTR fileName);
  // Sends the abort of the open job (none: nothing), forgets it and closes
  // the pipe.
  void AbortJob();
  void ClosePipe();

  DWORD GetJobId() const { return jobId_; }
  bool HasWindow() const { return window_ != nullptr; }
  bool HasPipe() const { return static_cast<bool>(pipe_); }

 private:
  [[nodiscard]] int Send(DWORD code, const void* payload, DWORD size, DWORD* reply);

  HWND window_ = nullptr;
  OwnedHandle pipe_;
  DWORD jobId_ = 0;
};
