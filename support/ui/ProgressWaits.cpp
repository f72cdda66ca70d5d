// The waits, program runs and file copies with a progress window of their own.
#include "support/ui/ProgressWaits.h"

#include <memory>

#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/processes.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/PathText.h"
#include "support/system/ErrorReporter.h"
#include "support/system/OwnedHandles.h"
#include "support/system/Processes.h"
#include "support/system/files/File.h"
#include "support/system/files/FileOperations.h"
#include "support/ui/CProgressWnd.h"

namespace {

// The window and static icon of a wait's progress window.
constexpr UINT kWaitIconId = 11;
// The window icon of the copy's progress window.
constexpr UINT kCopyWindowIconId = 11;

}  // namespace

int WaitWithProgress(const HANDLE* handles, int count, BOOL waitAll, DWORD timeout, LPCTSTR windowClass,
                     LPCTSTR caption, LPCTSTR text, LPCTSTR buttonText) {
  if (count <= 0) return 1;
  // Made hidden; the wait shows it only when it has to wait.
  CProgressWnd window(ProductInfo.ModuleInstance, ProductInfo.ResourceInstance, windowClass, caption, kWaitIconId,
                      kWaitIconId, TRUE, buttonText);
  window.SetText(text);
  return WaitWithProgress(handles, count, waitAll, timeout, &window);
}

bool RunProcessWithProgress(LPCTSTR commandLine, int showCommand, int attempts, DWORD timeout, LPCTSTR windowClass,
                            LPCTSTR caption, LPCTSTR text, LPCTSTR buttonText) {
  PROCESS_INFORMATION started{};
  if (!StartProgram(commandLine, showCommand, attempts, false, &started)) return false;
  const OwnedHandle thread(started.hThread);
  const OwnedHandle process(started.hProcess);
  return WaitWithProgress(&started.hProcess, 1, FALSE, timeout, windowClass, caption, text, buttonText) != 0;
}

bool CopyFileWithProgress(LPCTSTR source, LPCTSTR destination, LPCTSTR windowClass, UINT textId) {
  if (!windowClass) {
    if (CopyFile(source, destination, FALSE)) return true;
    ShowMessageById(kStrFileCopyFailed, {source, destination});
    return false;
  }
  const std::unique_ptr<File> input = NewFile(source, 0);
  if (!input) return false;
  TCHAR folder[MAX_PATH];
  TCHAR temp[MAX_PATH];
  FolderOf(destination, folder);
  CreateTempFileIn(folder[0] ? folder : nullptr, temp);
  const std::unique_ptr<File> output = temp[0] ? NewFile(temp, File::kCreate) : nullptr;
  bool copied = false;
  if (output) {
    CProgressWnd progress(ProductInfo.ModuleInstance, ProductInfo.ResourceInstance, windowClass,
                          ProductInfo.AppTitleFull, kCopyWindowIconId, 0, TRUE);
    progress.SetTextId(StringId(textId), {GetFileNamePart(destination)});
    copied = output->CopyFromHandle(input->GetHandle(), 0, 0xFFFFFFFF, &progress);
    output->Close();
    if (copied && !ReplaceWithTemp(temp, destination)) {
      copied = false;
      ShowMessageById(kStrFileCopyFailed, {source, destination});
    }
    if (!copied) (void)output->CloseAndDelete(false);  // reports its own failure; the copy has failed already
  } else if (temp[0]) {
    (void)ForceDeleteFile(temp, true);  // clean-up: NewFile has reported the failure
  } else {
    // No temporary file beside the destination: its folder is missing or
    // cannot be written.
    ShowMessageById(kStrFileCopyFailed, {source, destination});
  }
  return copied;
}
