// CPdfThread: the viewer's conversion thread, a worker that runs one
// CPdfConverter::ConvertFiles of the job document into a PDF file while the
// user looks at the document.
//
// The output. The constructor takes the name at once: a file of that name
// that does not exist yet is created empty, so that no other conversion
// picks it. The PDF writer writes a temporary file beside it, which takes
// the name only once the PDF is complete (CPdfFile), so a file of that name
// is never a half-written PDF, even when the viewer is killed. A conversion
// that fails or is stopped removes the empty file it made and keeps an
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

#include "pdf/converter/CConversionOptions.h"
#include "pdf/converter/CPdfConverter.h"
#include "pdf/writer/LinkStyle.h"
#include "platform/base/types.h"
#include "platform/mfc/cstring.h"
#include "support/system/CWorkerThread.h"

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
  // Deletes what this thread put at a name that was its own: the PDF it
  // wrote there, or the empty file that took the name. A PDF that replaced
  // an earlier file of its name stays, since the earlier one is gone (so
  // neither is lost), and so does an earlier file the conversion did not
  // replace. Only once the thread has ended.
  void DiscardOutput();

 private:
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
