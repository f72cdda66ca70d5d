// CSpoolFileList: opening spool files and collections into the document.
#include <cstring>
#include <new>
#include <vector>

#include "formats/spool/SpoolFormat.h"
#include "platform/kernel/files.h"
#include "reader/spool/CollectionEntries.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ByteOrder.h"
#include "support/base/ProductInfo.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/File.h"
#include "support/ui/CProgressWnd.h"
#include "viewer/CSpoolFileList.h"

namespace {

constexpr TCHAR kCollectionProgressClass[] = TEXT("Vq4_UiProgressWndClass");
constexpr UINT kProgressIconId = 11;

bool ReadDword(File& file, DWORD* value) {
  BYTE bytes[4];
  if (!file.Read(bytes, sizeof bytes)) return false;
  *value = LoadLittleEndian32(bytes);
  return true;
}

CString NumberText(DWORD value) {
  CString text;
  text.Format(TEXT("%lu"), static_cast<unsigned long>(value));
  return text;
}

}  // namespace

int CSpoolFileList::OpenFile(LPCSTR path, int readWrite, int deleteFile, DWORD* magic) {
  if (magic) *magic = 0;
  std::unique_ptr<File> probe = NewFile(path, 0);
  if (!probe) return 0;  // reported by File
  DWORD signature = 0;
  int result = 0;
  if (ReadDword(*probe, &signature)) {
    if (signature == kSpoolSignature) {
      probe->Close();
      result = OpenSpoolFile(path, readWrite, deleteFile);
    } else if (signature == kCollectionSignature) {
      result = ReadCollection(*probe, readWrite);
    } else {
      ShowMessageById(kStrNotAJobFile, {path});
    }
  }
  // A spool file that was opened is the reader's to delete; one the reader
  // never saw (no library) is not left behind either. Only a spool file is
  // the sender's to have deleted: a collection, or any other file, stays.
  probe->Close();
  if (!result && deleteFile && signature == kSpoolSignature) (void)DeleteFileA(path);
  if (result && magic) *magic = signature;
  return result;
}

int CSpoolFileList::ReadCollection(File& probe, int readWrite) {
  DWORD version = 0;
  DWORD count = 0;
  if (!probe.Seek(4, FILE_BEGIN) || !ReadDword(probe, &version)) return 0;
  if (version != 1 && version != 2) {
    ShowMessageById(kStrNotAJobFile, {probe.GetPath()});
    return 0;
  }
  if (!ReadDword(probe, &count)) return 0;
  const ProductInfoRecord& info = ProductInfo;
  CProgressWnd progress(info.ModuleInstance, info.ResourceInstance, kCollectionProgressClass, info.AppTitle, 0,
                        kProgressIconId, FALSE);
  progress.Show(TRUE);
  for (DWORD j = 0; j < count; ++j) {
    (void)progress.SetTextId(kStrReadingJob, {NumberText(j + 1).GetString(), NumberText(count).GetString()});
    if (!ReadMember(probe, j, readWrite, &progress)) return 0;
  }
  return 1;
}

int CSpoolFileList::ReadMember(File& probe, DWORD index, int readWrite, CProgressWnd* progress) {
  char member[MAX_PATH] = {};
  if (!ExtractCollectionEntry(probe.GetHandle(), index, member, progress)) {
    ShowMessageById(kStrNotAJobFile, {probe.GetPath()});
    return 0;
  }
  std::unique_ptr<CSpoolFile> file(new (std::nothrow) CSpoolFile);
  if (!file) {
    ShowInternalError(TEXT("could not create a CSpoolFile"));
    (void)DeleteFileA(member);
    return 0;
  }
  // From here the temporary file is the reader's: it deletes it on close,
  // or at once when the open fails.
  if (!file->Open(member, readWrite, 1)) return 0;
  CSpoolFile& appended = *file;
  files_.push_back(std::move(file));
  return ReadDeletedPages(probe, appended);
}

// The list right after the member's bytes, where the extraction left the
// collection's position.
int CSpoolFileList::ReadDeletedPages(File& probe, CSpoolFile& member) {
  DWORD count = 0;
  if (!ReadDword(probe, &count)) return 0;
  if (count == kCollectionAllPagesDeleted) return member.GetNumPages(1) == 0 || member.DeleteAllPages();
  // Each page can be deleted once: a longer list is damaged, and reading it
  // would cost what its count claims.
  if (count > static_cast<DWORD>(member.GetNumPages(1))) {
    ShowMessageById(kStrNotAJobFile, {probe.GetPath()});
    return 0;
  }
  std::vector<BYTE> list(static_cast<size_t>(count) * 4);
  if (count > 0 && !probe.Read(list.data(), static_cast<DWORD>(list.size()))) return 0;
  for (DWORD k = 0; k < count; ++k) {
    // A page the member does not have is not there to delete.
    (void)member.DeletePage(static_cast<int>(LoadLittleEndian32(&list[k * 4])));
  }
  return 1;
}
