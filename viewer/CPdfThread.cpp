// CPdfThread: one background conversion of the job document.
#include "viewer/CPdfThread.h"

#include <cstring>

#include "platform/kernel/files.h"
#include "reader/spool/SpoolToc.h"
#include "resources/vqxr132_ids.h"
#include "support/base/text/PathText.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/File.h"
#include "support/system/files/FileOperations.h"
#include "support/system/files/FileQueries.h"

CPdfThread::CPdfThread(const std::vector<CConvertInput>& inputs, LPCSTR outputPath, const CConversionOptions& options,
                       const LinkStyle* style)
    : inputs_(inputs), outputPath_(outputPath ? outputPath : ""), target_(outputPath_), options_(options) {
  tocs_.resize(inputs_.size());
  for (size_t i = 0; i < inputs_.size(); ++i) {
    const TocHeader* toc = inputs_[i].Toc;
    const DWORD size = toc ? GetTocSize(toc->pageCount) : 0;
    if (size == 0) {
      inputs_[i].Toc = nullptr;
      continue;
    }
    tocs_[i].assign(reinterpret_cast<const BYTE*>(toc), reinterpret_cast<const BYTE*>(toc) + size);
    inputs_[i].Toc = reinterpret_cast<const TocHeader*>(tocs_[i].data());
  }
  if (style) {
    styleGiven_ = 1;
    style_ = *style;
  }
  if (!target_.IsEmpty() && !FileExists(target_.GetString(), false)) {
    File reserve;
    createdTarget_ = reserve.Create(target_.GetString());
    reserve.Close();
    if (!createdTarget_) outputPath_.Empty();  // reported by File
  }
}

// Run reads the members: the loop must be over before they go.
CPdfThread::~CPdfThread() { Stop(FALSE); }

int CPdfThread::Run() {
  result_ = 0;
  const LinkStyle* style = styleGiven_ ? &style_ : nullptr;
  // The writer writes beside the output and gives the PDF its name only
  // once it is complete; a failed conversion leaves an earlier file as it
  // was, and removes the empty file that took a new name.
  if (!outputPath_.IsEmpty()) result_ = converter_.ConvertFiles(inputs_, target_, this, options_, style);
  if (!result_) {
    if (createdTarget_) (void)ForceDeleteFile(target_, true);
    outputPath_.Empty();
  }
  return 0;
}

UINT CPdfThread::OnExit() {
  converter_.ReleasePageResources();
  return CWorkerThread::OnExit();
}

void CPdfThread::DiscardOutput() {
  // A PDF that replaced an earlier file of its name is the only copy left:
  // it stays.
  if (target_.IsEmpty() || !createdTarget_) return;
  (void)ForceDeleteFile(target_.GetString(), true);
}
