// CConversionControl: starting, pausing, stopping, polling and finishing
// the sheet's background conversion.
#include "viewer/CConversionControl.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <new>

#include "platform/base/clock.h"
#include "platform/kernel/threads.h"
#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/PathText.h"
#include "support/system/CWorkerThread.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/FileQueries.h"
#include "support/ui/CProgressWnd.h"
#include "viewer/CPdfThread.h"
#include "viewer/CSpoolFileList.h"

namespace {

constexpr TCHAR kStatusBlockName[] = TEXT("SharedMem_Za2Doz_Status");
constexpr TCHAR kProgressClass[] = TEXT("Za2Doz_ProgressWndClass");
constexpr UINT kProgressIconId = 11;
constexpr DWORD kFinishPollInterval = 250;

// Background conversion is allowed until the Preview page holds it.
std::atomic<bool> backgroundAllowed{true};

// A name per block: one status record per conversion, also when two sheets
// of one session convert at the same time.
CString NewStatusBlockName() {
  static std::atomic<unsigned> serial{0};
  CString name;
  name.Format(TEXT("%s_%lu_%u"), kStatusBlockName, static_cast<unsigned long>(GetCurrentProcessId()), ++serial);
  return name;
}

// A progress bar's positions are ints: byte counts past INT_MAX are scaled.
int BarPosition(DWORD bytes, DWORD total) {
  const DWORD scale = total / static_cast<DWORD>(INT_MAX) + 1;
  return static_cast<int>(bytes / scale);
}

}  // namespace

CConversionControl::CConversionControl(IConversionSheet& sheet, CSpoolFileList& document)
    : sheet_(sheet), document_(document) {}

// The sheet may be half gone already: the worker is stopped without a word
// to it, and what it wrote stays.
CConversionControl::~CConversionControl() {
  if (thread_) thread_->Stop(FALSE);
}

void CConversionControl::AllowBackgroundConversion(bool allow) { backgroundAllowed = allow; }
bool CConversionControl::IsBackgroundConversionAllowed() { return backgroundAllowed; }

void CConversionControl::SetStatusTimer() {
  if (HWND window = sheet_.GetSheetWindow()) (void)SetTimer(window, kStatusTimer, kStatusInterval, nullptr);
}

void CConversionControl::KillSheetTimer(UINT_PTR id) {
  if (HWND window = sheet_.GetSheetWindow()) (void)KillTimer(window, id);
}

bool CConversionControl::OutputExists() const { return !outputPath_.IsEmpty() && FileExists(outputPath_, false); }

std::unique_ptr<CPdfThread> CConversionControl::CreatePdfThread(const std::vector<CConvertInput>& inputs) {
  CConversionOptions options;
  const LinkStyle* style = sheet_.GetConversionOptions(options);
  options.OwnerWindow = sheet_.GetSheetWindow();
  const CString output = sheet_.GetOutputFile(options.Title);
  std::unique_ptr<CPdfThread> thread(new (std::nothrow) CPdfThread(inputs, output, options, style));
  if (!thread) {
    ShowInternalError(TEXT("could not create CPdfThread"));
    return nullptr;
  }
  sheet_.ResetBookmarks();
  return thread;
}

int CConversionControl::StartConversion() {
  if (!backgroundAllowed) return 1;
  KillSheetTimer(kDelayedStartTimer);
  if (thread_) {
    // A conversion that failed beside an earlier file of its name left that
    // file: it is over all the same, and starts again.
    const bool failed = !thread_->IsRunning() && thread_->GetResult() == 0;
    if (OutputExists() && !failed) {
      if (thread_->IsPaused()) thread_->Resume();
      SetStatusTimer();
      return 1;
    }
    StopConversion(TRUE);
  }
  // A file whose every page is deleted gives no page, not an empty one.
  std::vector<CConvertInput> inputs;
  for (int i = 0; i < document_.GetFileCount(1); ++i) {
    const CSpoolFile* file = document_.GetFile(i);
    if (file->IsFileDeleted()) continue;
    inputs.push_back(CConvertInput{file->GetFileName(), file->GetToc()});
  }
  if (inputs.empty()) return 1;
  std::unique_ptr<CPdfThread> thread = CreatePdfThread(inputs);
  if (!thread) return 0;
  thread_ = std::move(thread);
  outputPath_ = thread_->GetOutputPath();
  outputState_ = 0;
  if (thread_->CreateSharedMemory(NewStatusBlockName(), kStatusBlockSize)) {
    thread_->LockShared();
    auto* record = static_cast<PdfStatusRecord*>(thread_->GetSharedView());
    std::memset(record, 0, sizeof *record);
    record->state = PdfStatusRunning;
    thread_->UnlockShared();
  }
  if (!thread_->Start(0, THREAD_PRIORITY_BELOW_NORMAL)) {
    ShowInternalError(TEXT("could not start CPdfThread"));
    thread_->DiscardOutput();
    thread_.reset();
    outputPath_.Empty();
    return 0;
  }
  SetStatusTimer();
  return 1;
}

void CConversionControl::PauseConversion() {
  if (!thread_ || busy_) return;
  ++busy_;
  KillSheetTimer(kStatusTimer);
  thread_->Pause(TRUE);
  --busy_;
  UpdateTitle(nullptr);
}

void CConversionControl::StopConversion(BOOL deleteOutput) {
  KillSheetTimer(kDelayedStartTimer);
  if (!thread_ || busy_) return;
  ++busy_;
  KillSheetTimer(kStatusTimer);
  // A paused worker wakes for the stop request (CWorkerThread).
  thread_->Stop(TRUE);
  if (deleteOutput && outputState_ < 2) thread_->DiscardOutput();
  thread_.reset();
  outputPath_.Empty();
  outputState_ = 0;
  --busy_;
  UpdateTitle(nullptr);
}

int CConversionControl::ReadConversionStatus(PdfStatusRecord* status) {
  std::memset(status, 0, sizeof *status);
  if (thread_ && !OutputExists()) StopConversion(TRUE);
  if (!thread_ || !thread_->GetSharedView()) return 0;
  thread_->LockShared();
  std::memcpy(status, thread_->GetSharedView(), sizeof *status);
  thread_->UnlockShared();
  return 1;
}

void CConversionControl::UpdateConversionStatus() {
  PdfStatusRecord status;
  UpdateTitle(ReadConversionStatus(&status) ? &status : nullptr);
}

int CConversionControl::FinishConversion() {
  struct AllowForTheCall {
    bool saved = backgroundAllowed.exchange(true);
    ~AllowForTheCall() { backgroundAllowed = saved; }
  } allow;
  if (!sheet_.ValidateSecurity() || !StartConversion() || outputPath_.IsEmpty() || !thread_) return 0;
  if (thread_->IsRunning()) {
    (void)thread_->SetPriority(THREAD_PRIORITY_ABOVE_NORMAL);
    if (thread_->GetSharedView()) {
      DWORD lastState = PdfStatusNone;
      if (!WaitWithProgress(&lastState)) return 0;
      if (lastState != PdfStatusDone) {
        // The worker says it failed before it has cleaned up and ended: the
        // next start must find it over, not resume it.
        thread_->WaitForEnd(TRUE);
        return 0;
      }
    }
  }
  thread_->WaitForEnd(TRUE);
  if (thread_->GetResult() != 1) return 0;
  if (outputState_ == 0) outputState_ = 1;
  return 1;
}

// The progress window while the conversion ends: 0 when the user
// cancelled (the thread is gone then), else 1 with the state read last (a
// cancel that comes after the worker finished counts as done).
int CConversionControl::WaitWithProgress(DWORD* lastState) {
  KillSheetTimer(kStatusTimer);
  UpdateTitle(nullptr);
  const ProductInfoRecord& info = ProductInfo;
  CProgressWnd progress(info.ModuleInstance, info.ResourceInstance, kProgressClass, info.AppTitleFull, 0,
                        kProgressIconId, TRUE);
  (void)progress.SetTextId(kStrWritingPdf, {GetFileNamePart(outputPath_)});
  bool ranged = false;
  for (;;) {
    PdfStatusRecord status;
    (void)ReadConversionStatus(&status);
    if (!thread_) return 0;
    *lastState = status.state;
    if (status.bytesTotal != 0) {
      if (!ranged)
        progress.SetRange(BarPosition(status.bytesDone, status.bytesTotal),
                          BarPosition(status.bytesTotal, status.bytesTotal));
      ranged = true;
      progress.SetPos(BarPosition(status.bytesDone, status.bytesTotal));
    }
    if (status.state == PdfStatusDone || status.state == PdfStatusFailed) return 1;
    if (status.state == PdfStatusNone && !thread_->IsRunning()) return 1;
    // A cancel waiting in the queue is seen before the first sleep, while
    // the worker has barely resumed.
    if (!progress.PumpMessages()) {
      thread_->Stop(TRUE);
      // The worker may have finished meanwhile: its PDF is complete and in
      // place, and may already have replaced an earlier file, so deleting
      // it would lose both.
      if (thread_->GetResult() == 1) {
        *lastState = PdfStatusDone;
        return 1;
      }
      thread_->DiscardOutput();
      thread_.reset();
      outputPath_.Empty();
      outputState_ = 0;
      return 0;
    }
    Sleep(kFinishPollInterval);
  }
}
