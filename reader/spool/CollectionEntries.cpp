// Collection files: counting and extracting members.
#include "reader/spool/CollectionEntries.h"

#include <cstring>

#include "codec/CodecRegistry.h"
#include "formats/spool/SpoolFormat.h"
#include "platform/kernel/files.h"
#include "support/base/ByteOrder.h"
#include "support/base/text/BoundedText.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/File.h"

namespace {

// The caller's handle, lent to a File for the time of a call.
class LentFile {
 public:
  explicit LentFile(HANDLE handle) { file_.Attach(handle); }
  ~LentFile() { (void)file_.Detach(); }  // the handle goes back to its owner
  File& operator*() { return file_; }
  File* operator->() { return &file_; }

 private:
  File file_;
};

bool ReadDword(File& file, DWORD* value) {
  BYTE bytes[4];
  if (!file.Read(bytes, sizeof bytes)) return false;
  *value = LoadLittleEndian32(bytes);
  return true;
}

// The version (1 or 2) and the count; false for another version.
bool ReadHeader(File& file, DWORD* version, DWORD* count) {
  *version = *count = 0;
  if (!file.Seek(4, FILE_BEGIN) || !ReadDword(file, version)) return false;
  if (*version != 1 && *version != 2) return false;
  return ReadDword(file, count);
}

struct Location {
  DWORD offset = 0;
  DWORD codec = 0;
  DWORD length = 0;  // as stored
  DWORD uncompressed = 0;
};

bool ReadLocation(File& file, DWORD version, DWORD index, Location* out) {
  const DWORD size = version == 1 ? kCollectionLocationSize : kCollectionLocation2Size;
  const ULONGLONG at = kCollectionTableOffset + static_cast<ULONGLONG>(size) * index;
  if (at > 0x7FFFFFFF) {
    ShowInternalError(TEXT("ExtractCollectionEntry: the member table lies beyond the file"));
    return false;
  }
  if (!file.Seek(static_cast<LONG>(at), FILE_BEGIN) || !ReadDword(file, &out->offset)) return false;
  if (version == 1) return ReadDword(file, &out->length);
  return ReadDword(file, &out->codec) && ReadDword(file, &out->length) && ReadDword(file, &out->uncompressed);
}

bool CopyMember(HANDLE source, const Location& member, File& target, IProgressWindow* progress) {
  if (member.codec == kCodecStored) return target.CopyFromHandle(source, member.offset, member.length, progress);
  // The codec takes a size of 0 for none given, and would inflate without
  // limit.
  if (member.uncompressed == 0) {
    ShowInternalError(TEXT("ExtractCollectionEntry: a compressed member without its length"));
    return false;
  }
  // The recorded size is checked, not only shown as progress: a damaged
  // member must not extract into a short spool file.
  return TheCodecRegistry.DecompressToFile(member.codec, source, member.offset, member.length, target.GetHandle(),
                                           nullptr, member.uncompressed, progress) != 0;
}

}  // namespace

DWORD CountCollectionEntries(HANDLE file) {
  LentFile collection(file);
  DWORD version = 0;
  DWORD count = 0;
  return ReadHeader(*collection, &version, &count) ? count : 0;
}

int ExtractCollectionEntry(HANDLE file, DWORD index, LPSTR path, IProgressWindow* progress) {
  path[0] = 0;
  LentFile collection(file);
  DWORD version = 0;
  DWORD count = 0;
  if (!ReadHeader(*collection, &version, &count) || index >= count) return 0;
  Location member;
  if (!ReadLocation(*collection, version, index, &member)) return 0;
  const std::unique_ptr<File> temporary = NewFile(nullptr, File::kCreate);
  if (temporary == nullptr) return 0;
  if (!CopyMember(file, member, *temporary, progress)) {
    (void)temporary->CloseAndDelete(false);  // reported; the extraction has failed either way
    return 0;
  }
  CopyStringBounded(path, MAX_PATH, temporary->GetPath());
  temporary->Close();
  return static_cast<int>(std::strlen(path));
}
