// libFuzzer target of the collection unpacking on the viewer's streaming
// path: the bytes as a collection file whose first members are extracted
// with a progress window, as the viewer extracts them (so every compressed
// member streams through its codec piece by piece). A member that comes out
// must be exactly as long as the collection records it (a stored member:
// at most that long), and one that fails must leave no temporary file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "platform/user/messagebox.h"
#include "reader/spool/CollectionEntries.h"
#include "support/base/ProductInfo.h"
#include "support/ui/CProgressWnd.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

constexpr const char* kPath = "C:\\fuzz.vqc";
constexpr DWORD kMaxMembers = 4;

DWORD ReadDword(const uint8_t* data, size_t size, size_t at) {
  if (at > size || size - at < 4) return 0;
  return static_cast<DWORD>(data[at]) | static_cast<DWORD>(data[at + 1]) << 8 | static_cast<DWORD>(data[at + 2]) << 16 |
         static_cast<DWORD>(data[at + 3]) << 24;
}

int TempFileCount() {
  char pattern[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, pattern);
  if (length == 0 || length + 3 >= MAX_PATH) abort();
  std::strcat(pattern, "*.*");
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA(pattern, &entry);
  int count = 0;
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    count += (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return count;
}

DWORD SizeOf(const char* path) {
  HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) abort();
  const DWORD size = GetFileSize(file, nullptr);
  CloseHandle(file);
  return size;
}

[[noreturn]] void Fail(const char* what, DWORD index) {
  std::fprintf(stderr, "member %lu: %s\n", static_cast<unsigned long>(index), what);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::string root = MakeFuzzFolder("collection");
  setenv("VQX_ROOT", root.c_str(), 1);
  MutableProductInfo().Silent = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  if (!WriteFuzzInput(kPath, data, size)) return 0;
  HANDLE collection = CreateFileA(kPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (collection == INVALID_HANDLE_VALUE) return 0;
  const DWORD version = ReadDword(data, size, 4);
  const DWORD members = CountCollectionEntries(collection);
  {
    const ProductInfoRecord& info = ProductInfo;
    CProgressWnd progress(info.ModuleInstance, info.ResourceInstance, "FuzzProgress", "Unpacking", 0, 0, TRUE);
    for (DWORD i = 0; i < members && i < kMaxMembers; ++i) {
      const int before = TempFileCount();
      char member[MAX_PATH] = {};
      if (!ExtractCollectionEntry(collection, i, member, &progress)) {
        if (TempFileCount() != before) Fail("a failed extraction left its temporary file", i);
        continue;
      }
      const size_t location = 12 + static_cast<size_t>(i) * (version == 1 ? 8 : 16);
      const DWORD codec = version == 2 ? ReadDword(data, size, location + 4) : 0;
      const DWORD recorded = ReadDword(data, size, location + (version == 1 ? 4 : codec ? 12 : 8));
      const DWORD extracted = SizeOf(member);
      if (codec ? extracted != recorded : extracted > recorded) Fail("has another size than recorded", i);
      if (!DeleteFileA(member)) abort();
    }
  }
  CloseHandle(collection);
  platform::ClearMessageBoxLog();
  return 0;
}
