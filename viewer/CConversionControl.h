// CConversionControl: the property sheet's background conversion of its job
// document: starting, pausing, resuming, stopping and finishing the
// conversion thread, polling its status block, and the title and status-bar
// texts that show the progress.
//
// States: none -> running (thread started, status state 1, timer
// kStatusTimer) -> paused (timer off) <-> running -> done (state 2; output
// state 1 once finished) or failed (state 3) -> none again when stopped,
// when its output file disappears, or when a new conversion replaces it.
// Starting while a conversion is paused resumes it.
//
// The output state: 0 the PDF is the conversion's own (stopping may delete
// it), 1 the conversion finished, 2 the user took the PDF as the saved file
// (it is never deleted here). The sheet's save action sets 2.
//
// The status block is the thread's shared block, made per conversion under
// a name of its own (two sheets converting at once keep their records
// apart), read in one piece under the thread's lock, which the converter
// writes it under.
//
// Threads: the sheet's user-interface thread only. Pause and stop wait for
// the worker, answering meanwhile the bookmarks the converter sends to the
// sheet's window (CWorkerThread), and cannot re-enter one another.
#pragma once

#include <memory>

#include "pdf/converter/CPdfConverter.h"
#include "platform/base/types.h"
#include "platform/mfc/cstring.h"
#include "viewer/IConversionSheet.h"

class CPdfThread;
class CSpoolFileList;
struct CConvertInput;

class CConversionControl {
 public:
  // The sheet's timers: the status poll, and the sheet's delayed start
  // (killed whenever a conversion starts or stops).
  static constexpr UINT_PTR kStatusTimer = 100;
  static constexpr UINT_PTR kDelayedStartTimer = 101;
  static constexpr UINT kStatusInterval = 250;
  // The block the status record lies at the start of.
  static constexpr DWORD kStatusBlockSize = 1024;

  // Both stay the caller's and must outlive the object.
  CConversionControl(IConversionSheet& sheet, CSpoolFileList& document);
  // Stops a conversion without deleting its output (and without a call to
  // the sheet, which may be going).
  ~CConversionControl();
  CConversionControl(const CConversionControl&) = delete;
  CConversionControl& operator=(const CConversionControl&) = delete;

  // Whether background conversions may start (process-wide; cleared while
  // the user edits bookmarks).
  static void AllowBackgroundConversion(bool allow);
  static bool IsBackgroundConversionAllowed();

  // A new thread for `inputs` with the sheet's options, or null ("could
  // not create CPdfThread"). The bookmark tree starts again.
  std::unique_ptr<CPdfThread> CreatePdfThread(const std::vector<CConvertInput>& inputs);
  // Starts (or resumes) the conversion of the document's files that are
  // not deleted: 1, also when nothing was to start; 0 when the thread could
  // not be made.
  [[nodiscard]] int StartConversion();
  void PauseConversion();
  // Stops and deletes the thread; with `deleteOutput` and an output state
  // below 2, what the conversion wrote is deleted.
  void StopConversion(BOOL deleteOutput);
  // Copies the status record: 1, or 0 (and zeros) without a conversion.
  // A conversion whose output file has gone is stopped first.
  int ReadConversionStatus(PdfStatusRecord* status);
  // The status timer: reads the status and refreshes title and status bar.
  void UpdateConversionStatus();
  // Completes the conversion while the user waits (a progress window with
  // a Cancel button when it is not done yet): 1 when a complete PDF is at
  // the output path.
  [[nodiscard]] int FinishConversion();

  // The sheet's title (and, with a status, first the status bar).
  void UpdateTitle(const PdfStatusRecord* status);
  void UpdateStatusBar(const PdfStatusRecord* status);

  CPdfThread* GetThread() const { return thread_.get(); }
  LPCSTR GetOutputPath() const { return outputPath_; }
  int GetOutputState() const { return outputState_; }
  void SetOutputState(int state) { outputState_ = state; }
  // The user saved the finished PDF at `path`: it becomes the output, never
  // to be deleted here (output state 2).
  void AdoptOutput(LPCSTR path) {
    outputPath_ = path;
    outputState_ = 2;
  }

 private:
  void SetStatusTimer();
  void KillSheetTimer(UINT_PTR id);
  bool OutputExists() const;
  [[nodiscard]] int WaitWithProgress(DWORD* lastState);
  CString FilesText(int files) const;
  CString TitleText(const PdfStatusRecord* status) const;
  void SetStatusPartCount(int count);

  IConversionSheet& sheet_;
  CSpoolFileList& document_;
  std::unique_ptr<CPdfThread> thread_;
  CString outputPath_;
  int outputState_ = 0;
  int busy_ = 0;  // a pause or stop is in progress
  int statusParts_ = 0;
};
