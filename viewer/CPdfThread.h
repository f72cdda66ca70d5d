// CPdfThread: the viewer's conversion thread, a worker that runs one
// CPdfConverter::ConvertFiles of the job document into a PDF file while the
// user looks at the document.
//
// The output. The constructor takes the name at once: a file of that name
// that does not exist yet is created empty, so that no other conversion
// picks it, and the converter writes into it; a file that exists is left as
// it is until the PDF is complete: the converter writes a temporary file
// beside it, which then takes its name. A conversion that fails or is
// stopped leaves no half-written PDF, removes the file it made, and keeps an
// earlier file of the same name.
//
// Inputs. The paths and the TOCs are copied: the document's files may
// change their TOCs on the window's thread while this one converts.
//
// Threads. Constructed, started, paused, stopped and destroyed on the
// sheet's thread; Run and OnExit run on the worker's. The sheet reads the
// status block (CWorkerThread's shared block) under LockShared, the one lock
// the converter writes it under. The object is not auto-deleted: its owner
// stops and deletes it (the destructor stops it first).
#pragma once

#include <vector>

#include "pdf/CConversionOptions.h"
#include "pdf/CPdfConverter.h"
#include "platform/base/types.h"
#include "platform/mfc/cstring.h"
#include "support/CWorkerThread.h"
#include "viewer/LinkStyle.h"

class CPdfThread : public CWorkerThread {
 public:
  // `outputPath` is the PDF file to write (empty: none; Run then fails);
  // `style` may be null (no links in the PDF).
  CPdfThread(const std::vector<CConvertInput>& inputs, LPCSTR outputPath, const CConversionOptions& options,
             const LinkStyle* style);
  ~CPdfThread() override;

  // Converts once: result 1 when the PDF is in place, else 0 and the
  // output path emptied. Returns 0, so that the worker's loop ends.
  int Run() override;
  // Releases the converter's page resources, then the base's exit.
  UINT OnExit() override;

  // The PDF file; empty once a conversion failed.
  LPCSTR GetOutputPath() const { return outputPath_; }
  // 1 when the PDF was written; 0 before, while running and on failure.
  int GetResult() const { return result_; }
  // Deletes what this thread put at the output path: the PDF it wrote, or
  // the empty file that took the name. An earlier file of that name that
  // the conversion did not replace stays. Only once the thread has ended.
  void DiscardOutput();

 private:
  [[nodiscard]] int ConvertBeside(const LinkStyle* style);

  std::vector<CConvertInput> inputs_;
  std::vector<std::vector<BYTE>> tocs_;  // the inputs' TOCs, owned
  CString outputPath_;
  CString target_;  // the output path as given, kept after a failure
  bool createdTarget_ = false;
  CConversionOptions options_;
  int styleGiven_ = 0;
  LinkStyle style_{};
  CPdfConverter converter_;
  int result_ = 0;
};
