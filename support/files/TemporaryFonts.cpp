// Removing the temporary fonts that a spool file installed.
#include "support/files/TemporaryFonts.h"

#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/memory.h"
#include "platform/gdi/font_resources.h"
#include "support/ByteOrder.h"
#include "support/files/FileOperations.h"
#include "support/text/BoundedText.h"

namespace {

// Reads the block front to back; every read fails once the block ends.
class ListReader {
 public:
  ListReader(const BYTE* data, size_t size) : data_(data), size_(size) {}

  bool ReadDword(DWORD* value) {
    if (size_ - position_ < 4) return false;
    *value = LoadLittleEndian32(data_ + position_);
    position_ += 4;
    return true;
  }

  // A string that ends inside the block.
  bool ReadString(LPCSTR* text) {
    const void* end = std::memchr(data_ + position_, 0, size_ - position_);
    if (!end) return false;
    *text = reinterpret_cast<LPCSTR>(data_ + position_);
    position_ = static_cast<size_t>(static_cast<const BYTE*>(end) - data_) + 1;
    return true;
  }

 private:
  const BYTE* data_;
  size_t size_;
  size_t position_ = 0;
};

bool DeleteQuietly(LPCSTR path) {
  if (std::strlen(path) >= MAX_PATH) return false;
#ifdef UNICODE
  WCHAR wide[MAX_PATH];
  ConvertAnsiToWide(wide, MAX_PATH, path, CP_ACP);
  return wide[0] && ForceDeleteFile(wide, true);
#else
  return ForceDeleteFile(path, true);
#endif
}

bool RemoveEntry(LPCSTR resourceFile, LPCSTR trueTypeFile) {
  bool removed = true;
  if (*resourceFile) {
    removed = RemoveFontResourceA(resourceFile) != FALSE;
    removed = DeleteQuietly(resourceFile) && removed;
  }
  if (*trueTypeFile) removed = DeleteQuietly(trueTypeFile) && removed;
  return removed;
}

int RemoveListed(const BYTE* data, size_t size) {
  ListReader reader(data, size);
  DWORD count = 0;
  if (!reader.ReadDword(&count)) return 0;
  int removed = 0;
  for (DWORD i = 0; i < count; ++i) {
    DWORD id = 0;
    LPCSTR faceName, uniqueName, resourceFile, trueTypeFile;
    if (!reader.ReadDword(&id) || !reader.ReadString(&faceName) || !reader.ReadString(&uniqueName) ||
        !reader.ReadString(&resourceFile) || !reader.ReadString(&trueTypeFile)) {
      break;
    }
    if (RemoveEntry(resourceFile, trueTypeFile)) ++removed;
  }
  return removed;
}

}  // namespace

int RemoveTemporaryFonts(HGLOBAL fontList) {
  if (!fontList) return 0;
  int removed = 0;
  const BYTE* data = static_cast<const BYTE*>(GlobalLock(fontList));
  if (data) {
    removed = RemoveListed(data, GlobalSize(fontList));
    GlobalUnlock(fontList);
  }
  GlobalFree(fontList);
  return removed;
}
