/*
 * Implements the task allocator and the item lists that name a folder by its path. MakeItemList
 * writes a list into a block from CoTaskMemAlloc, and PathOf reads the path back for both
 * SHGetPathFromIDList functions. Every live block is kept in one set under a mutex, which
 * LiveTaskMemoryBlocks counts.
 */
#include "platform/shell/item_list.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/base/codepage.h"

namespace {

// The first byte of an item's data says what it names.
constexpr BYTE kFileSystemItem = 1;
constexpr BYTE kOtherItem = 2;

struct TaskMemory {
  std::mutex mutex;
  std::unordered_set<void*> live;
};

// The object is never destroyed, so blocks can still be freed while static objects are torn down
// at exit.
TaskMemory& Memory() {
  static TaskMemory* memory = new TaskMemory;
  return *memory;
}

// The path of a file-system item, or nothing; the list is ours, so its
// layout is trusted.
std::u16string PathOf(PCIDLIST_ABSOLUTE list) {
  if (!list) return {};
  const BYTE* bytes = reinterpret_cast<const BYTE*>(list);
  USHORT size;
  std::memcpy(&size, bytes, sizeof size);
  // Two bytes of size and one of kind come before the path; a size below 3 means there is no kind
  // byte to read.
  if (size < 3 || bytes[2] != kFileSystemItem) return {};
  std::u16string path((size - 3) / 2, u'\0');
  std::memcpy(path.data(), bytes + 3, path.size() * 2);
  while (!path.empty() && path.back() == 0) path.pop_back();
  return path;
}

}  // namespace

LPVOID CoTaskMemAlloc(SIZE_T size) {
  // A request for 0 bytes still gets a block of its own, so null means only that memory ran out.
  void* block = std::malloc(size ? size : 1);
  if (!block) return nullptr;
  std::lock_guard<std::mutex> lock(Memory().mutex);
  Memory().live.insert(block);
  return block;
}

void CoTaskMemFree(LPVOID block) {
  if (!block) return;
  {
    // The block leaves the set before it is freed. The other way round, another thread could be
    // given the same address and have its new entry erased here.
    std::lock_guard<std::mutex> lock(Memory().mutex);
    Memory().live.erase(block);
  }
  std::free(block);
}

void ILFree(LPITEMIDLIST list) { CoTaskMemFree(list); }

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path) {
  if (!path) return FALSE;
  path[0] = 0;
  const std::u16string text = PathOf(list);
  if (text.empty() || text.size() >= MAX_PATH) return FALSE;
  std::memcpy(path, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return TRUE;
}

BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE list, LPSTR path) {
  if (!path) return FALSE;
  path[0] = 0;
  const std::string text = platform::AnsiFromUtf16(PathOf(list));
  if (text.empty() || text.size() >= MAX_PATH) return FALSE;
  std::memcpy(path, text.c_str(), text.size() + 1);
  return TRUE;
}

namespace platform {

LPITEMIDLIST MakeItemList(const std::string& path) {
  const std::u16string text = Utf16FromUtf8(path);
  if (text.size() >= MAX_PATH) return nullptr;
  // The size covers the header, the path and its NUL, but not the closing zero: "C:\A" gives 3 + 5
  // * 2 = 13, in a block of 15 bytes. With the limit above, it is at most 523 and fits a USHORT.
  const USHORT size = static_cast<USHORT>(3 + (text.size() + 1) * 2);
  BYTE* bytes = static_cast<BYTE*>(CoTaskMemAlloc(size + sizeof(USHORT)));
  if (!bytes) return nullptr;
  std::memcpy(bytes, &size, sizeof size);
  bytes[2] = text.empty() ? kOtherItem : kFileSystemItem;
  // The text starts at the odd offset 3, so it is copied as bytes and not written through a WCHAR
  // pointer.
  std::memcpy(bytes + 3, text.c_str(), (text.size() + 1) * 2);
  const USHORT end = 0;
  std::memcpy(bytes + size, &end, sizeof end);
  return reinterpret_cast<LPITEMIDLIST>(bytes);
}

size_t LiveTaskMemoryBlocks() {
  std::lock_guard<std::mutex> lock(Memory().mutex);
  return Memory().live.size();
}

}  // namespace platform
